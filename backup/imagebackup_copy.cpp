#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "backup/filebackup_names.h"
#include "backup/folderchain.h"
#include "backup/imagebackup.h"
#include "backup/imageheader.h"
#include "backup/imageprogress.h"
#include "backup/pendingimage.h"
#include "backup/trackbuffer.h"
#include "drives/drivecells.h"
#include "drives/driveslot.h"
#include "drives/volumedevice.h"
#include "drives/workwindow.h"
#include "platform/clock.h"

namespace {

enum class CopyEnd { Done, ReadFailed, WriteFailed };

std::string ImageFileName(const platform::LocalTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "%.4d%.2d%.2d_%.2d%.2d%.2d.ZVK", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return name;
}

// A backup cut short after its file was begun is always told, with the reason.
int ReportFailure(WorkWindow& window, const std::string& path, const std::string& reason) {
    window.MessageBox("イメージファイル " + path + " を書き込めませんでした\r\n" + reason);
    return 0;
}

int ReportFailure(WorkWindow& window, const PendingImage& image) {
    return ReportFailure(window, image.FinalPath(), image.ErrorText());
}

// Every track lands at its fixed offset or the copy stops: a short read ends it.
CopyEnd CopyTracks(WorkWindow& window, const VolumeHandle& device, const ImageHeader& header,
                   uint8_t* track, PendingImage& image) {
    const uint64_t count = header.TrackCount();
    const uint32_t length = header.TrackBytes();
    window.SetProgressRange(0, static_cast<int>(static_cast<uint32_t>(count / 50)));
    const std::string prefix = window.StatusText();
    const uint32_t loopStart = platform::GetTickCount();
    uint32_t pass = 0;
    for (uint64_t i = 0; i < count; ++i, ++pass) {
        window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(i / 50)));
        uint32_t done = 0;
        if (!ReadVolume(device, track, length, &done) || done != length) {
            return CopyEnd::ReadFailed;
        }
        if (!image.Write(track, done)) return CopyEnd::WriteFailed;
        const uint32_t t1 = platform::GetTickCount();
        if (pass % 10 == 0) {
            const ImageProgress progress = ComputeImageProgress(i, count, t1 - loopStart);
            window.SetStatusText(ImageProgressText(prefix, progress));
        }
    }
    return CopyEnd::Done;
}

// From the header write to the published image.
int WriteImage(WorkWindow& window, const VolumeHandle& device, const ImageHeader& header,
               PendingImage& image, uint32_t& elapsedMs) {
    const auto bytes = header.Encode();
    window.PumpMessages();
    if (!image.Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return ReportFailure(window, image);
    }
    TrackBuffer track = MakeTrackBuffer(header.TrackBytes());
    if (!track) return ReportFailure(window, image.FinalPath(), std::strerror(ENOMEM));
    const uint32_t clockStart = platform::GetTickCount();
    const CopyEnd end = CopyTracks(window, device, header, track.get(), image);
    if (end == CopyEnd::ReadFailed) return 0;
    if (end == CopyEnd::WriteFailed) return ReportFailure(window, image);
    elapsedMs = platform::GetTickCount() - clockStart;
    track.reset();
    if (!image.Publish()) return ReportFailure(window, image);
    return 1;
}

}  // namespace

int CopyVolumeImage(WorkWindow& window, int index, uint32_t& elapsedMs) {
    VolumeHandle device = OpenVolumeDevice(index, VolumeMode::Read);
    if (!device) return 0;
    DISK_GEOMETRY geometry{};
    if (!GetDiskGeometry(device, &geometry)) {
        CloseVolumeDevice(device);
        return 0;
    }
    const platform::LocalTime now = platform::CurrentLocalTime();
    const CDriveSlot& slot = *window.Slot(index);
    std::string label;
    slot.GetLabel(label);
    const std::string folder =
        VolumeBackupFolder(window.Options().backupRoot, label, slot.GetSerial());
    CreateFolderChain(folder);
    PendingImage image(folder, ImageFileName(now));
    if (!image.Create()) {
        CloseVolumeDevice(device);
        return 0;
    }
    const ImageHeader header = ImageHeader::FromGeometry(geometry);
    ShowGeometryCells(window, index, geometry);
    const int result = WriteImage(window, device, header, image, elapsedMs);
    CloseVolumeDevice(device);
    return result;
}
