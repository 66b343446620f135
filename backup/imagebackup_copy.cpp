#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "backup/backupfolders.h"
#include "backup/backupreport.h"
#include "backup/filebackup_names.h"
#include "backup/imagebackup.h"
#include "backup/imageheader.h"
#include "backup/imageprogress.h"
#include "backup/pendingimage.h"
#include "backup/piecesahead.h"
#include "backup/trackpieces.h"
#include "drives/drivecells.h"
#include "drives/driveslot.h"
#include "drives/rightsnotice.h"
#include "drives/volumedevice.h"
#include "drives/workwindow.h"
#include "platform/sys/clock.h"

namespace {

std::string ImageFileName(const platform::LocalTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "%.4d%.2d%.2d_%.2d%.2d%.2d.ZVK", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return name;
}

// One image being written: what the steps from the header on share.
struct ImageCopy {
    WorkWindow& window;
    int index;
    const VolumeHandle& device;
    const ImageHeader& header;
    PendingImage& image;
    BackupReport* report;
};

// A backup cut short after its file was begun is always told, with the reason.
int ReportFailure(ImageCopy& copy, const std::string& path, const std::string& reason) {
    copy.window.SetStatusText("");
    copy.window.MessageBox("イメージファイル " + path + " を書き込めませんでした\r\n" + reason);
    return 0;
}

int ReportFailure(ImageCopy& copy) {
    return ReportFailure(copy, copy.image.FinalPath(), copy.image.ErrorText());
}

int ReportReadFailure(ImageCopy& copy, uint64_t offset, const std::string& reason) {
    char text[160];
    std::snprintf(text, sizeof text, "ドライブ '%c' を読み取れませんでした (%llu バイト目)\r\n",
                  'A' + copy.index, static_cast<unsigned long long>(offset));
    copy.window.SetStatusText("");
    copy.window.MessageBox(text + reason);
    return 0;
}

// Asked to end: the temporary file goes with the image, quietly.
bool StopIfAsked(ImageCopy& copy) {
    if (!copy.window.StopRequested()) return false;
    if (copy.report != nullptr) copy.report->stopped = true;
    copy.window.SetStatusText("");
    return true;
}

// What the user sees of the copy: per track, as if each were read and
// written alone, though they move a piece at a time.
struct TrackProgress {
    uint64_t count;
    std::string prefix;
    uint32_t loopStart;
    uint32_t pass = 0;

    void Shown(WorkWindow& window, uint64_t i) {
        const uint32_t t1 = platform::GetTickCount();
        if (pass++ % 10 == 0) {
            const ImageProgress progress = ComputeImageProgress(i, count, t1 - loopStart);
            window.SetStatusText(ImageProgressText(prefix, progress));
        }
    }
};

using TracksAhead = PiecesAhead<TrackPieces::Piece>;

// Every track lands at its fixed offset or the copy stops: a short read ends
// it, naming the offset of the first track not read whole. The pieces are
// read ahead of the writes; what the user sees follows the writes.
int CopyTracks(ImageCopy& copy, TracksAhead& pieces) {
    WorkWindow& window = copy.window;
    const uint64_t count = copy.header.TrackCount();
    const uint32_t length = copy.header.TrackBytes();
    window.SetProgressRange(0, static_cast<int>(static_cast<uint32_t>(count / 50)));
    TrackProgress shown{count, window.StatusText(), platform::GetTickCount()};
    for (uint64_t i = 0; i < count;) {
        if (StopIfAsked(copy)) return 0;
        const TrackPieces::Piece* piece = pieces.Next();
        // Only a failure ends the pieces before the last track.
        if (piece == nullptr) {
            return ReportFailure(copy, copy.image.FinalPath(), std::strerror(EIO));
        }
        const uint64_t bytes = static_cast<uint64_t>(piece->tracks) * length;
        if (bytes != 0 && !copy.image.Write(piece->data, static_cast<uint32_t>(bytes),
                                            PendingImage::Digested::Already)) {
            return ReportFailure(copy);
        }
        for (uint32_t k = 0; k < piece->tracks; ++k, ++i) {
            if (k != 0 && StopIfAsked(copy)) return 0;
            window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(i / 50)));
            shown.Shown(window, i);
        }
        if (piece->failure) {
            if (piece->tracks != 0 && StopIfAsked(copy)) return 0;
            window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(i / 50)));
            const char letter = static_cast<char>('A' + copy.index);
            return ReportReadFailure(copy, i * length,
                                     window.Drives().DescribeError(letter, *piece->failure));
        }
    }
    return 1;
}

// From the header write to the published image.
int WriteImage(ImageCopy& copy, uint32_t& elapsedMs) {
    const auto bytes = copy.header.Encode();
    copy.window.PumpMessages();
    if (!copy.image.Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return ReportFailure(copy);
    }
    // Read on a thread of their own from here on; gone before the image is published.
    TrackPieces reader(*copy.device, copy.header.TrackBytes(), copy.header.TrackCount(),
                       copy.image.digest());
    auto pieces = std::make_unique<TracksAhead>(
        reader.PieceBytes(), [&reader](uint8_t* buffer, TrackPieces::Piece& piece) {
            return reader.ReadNext(buffer, piece);
        });
    if (!pieces->valid()) return ReportFailure(copy, copy.image.FinalPath(), std::strerror(ENOMEM));
    const uint32_t clockStart = platform::GetTickCount();
    if (CopyTracks(copy, *pieces) == 0) return 0;
    elapsedMs = platform::GetTickCount() - clockStart;
    pieces.reset();
    if (!copy.image.Publish()) return ReportFailure(copy);
    return 1;
}

}  // namespace

int CopyVolumeImage(WorkWindow& window, int index, uint32_t& elapsedMs, BackupReport* report) {
    platform::DeviceError openError = platform::DeviceError::Invalid;
    VolumeHandle device = OpenVolumeDevice(window.Drives(), index, VolumeMode::Read, &openError);
    if (!device) {
        if (report != nullptr) {
            const char letter = static_cast<char>('A' + index);
            // The image needs the raw device, which the mount through udisks2 does not give.
            report->imageFailure = openError == platform::DeviceError::Access
                                       ? MissingRightsText(window.Drives(), letter)
                                       : window.Drives().DescribeError(letter, openError);
        }
        return 0;
    }
    DISK_GEOMETRY geometry{};
    if (!GetDiskGeometry(device, &geometry)) {
        CloseVolumeDevice(device);
        return 0;
    }
    const platform::LocalTime now = platform::CurrentLocalTime();
    const CDriveSlot& slot = *window.Slot(index);
    std::string label;
    slot.GetLabel(label);
    const std::string root = window.Options().backupRoot;
    const std::string volume = VolumeFolderName(label, slot.GetSerial());
    const std::string folder = root + "/" + volume;
    PendingImage image(folder, ImageFileName(now));
    // The box names the folder or the file and the system's reason.
    std::string refused;
    if (const auto made = MakeBackupFolders(root, volume); !made) {
        refused = FolderFailureText(folder, made.error());
    } else if (!image.Create()) {
        refused =
            "イメージファイル " + image.FinalPath() + " を作れませんでした\r\n" + image.ErrorText();
    }
    if (!refused.empty()) {
        if (report != nullptr) report->imageFailure = refused;
        CloseVolumeDevice(device);
        return 0;
    }
    const ImageHeader header = ImageHeader::FromGeometry(geometry);
    ShowGeometryCells(window, index, geometry);
    ImageCopy copy{window, index, device, header, image, report};
    const int result = WriteImage(copy, elapsedMs);
    CloseVolumeDevice(device);
    return result;
}
