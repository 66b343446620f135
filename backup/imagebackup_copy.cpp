#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/drivecolumns.h"
#include "app/zlv12dlg.h"
#include "backup/filebackup_names.h"
#include "backup/imageheader.h"
#include "backup/imageprogress.h"
#include "backup/pendingimage.h"
#include "drives/volumedevice.h"
#include "framework/oledatetime.h"
#include "framework/responder.h"
#include "platform/clock.h"

namespace {

enum class CopyEnd { Done, ReadFailed, WriteFailed };

// Page-aligned: the kernel copies a track into and out of it fastest.
constexpr std::align_val_t kTrackAlignment{4096};
struct TrackDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kTrackAlignment); }
};
using TrackBuffer = std::unique_ptr<uint8_t[], TrackDelete>;

std::string ImageFileName(const COleDateTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "%.4d%.2d%.2d_%.2d%.2d%.2d.ZVK", t.GetYear(), t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    return name;
}

// A backup cut short after its file was begun is always told, with the reason.
int ReportFailure(const std::string& path, const std::string& reason) {
    AfxMessageBox("イメージファイル " + path + " を書き込めませんでした\r\n" + reason);
    return 0;
}

int ReportFailure(const PendingImage& image) {
    return ReportFailure(image.FinalPath(), image.ErrorText());
}

// Every track lands at its fixed offset or the copy stops: a short read ends it.
CopyEnd CopyTracks(CMonitorDlg& dlg, const VolumeHandle& device, const ImageHeader& header,
                   uint8_t* track, PendingImage& image) {
    const uint64_t count = header.TrackCount();
    const uint32_t length = header.TrackBytes();
    dlg.m_progress.SetRange32(0, static_cast<int>(static_cast<uint32_t>(count / 50)));
    const std::string prefix = dlg.m_statusText.GetWindowText();
    const uint32_t loopStart = platform::GetTickCount();
    uint32_t pass = 0;
    for (uint64_t i = 0; i < count; ++i, ++pass) {
        dlg.m_progress.SetPos(static_cast<int>(static_cast<uint32_t>(i / 50)));
        uint32_t done = 0;
        if (!ReadVolume(device, track, length, &done) || done != length) {
            return CopyEnd::ReadFailed;
        }
        if (!image.Write(track, done)) return CopyEnd::WriteFailed;
        const uint32_t t1 = platform::GetTickCount();
        if (pass % 10 == 0) {
            const ImageProgress progress = ComputeImageProgress(i, count, t1 - loopStart);
            dlg.m_statusText.SetWindowText(ImageProgressText(prefix, progress));
        }
    }
    return CopyEnd::Done;
}

// From the header write to the published image.
int WriteImage(CMonitorDlg& dlg, const VolumeHandle& device, const ImageHeader& header,
               PendingImage& image, uint32_t& elapsedMs) {
    const auto bytes = header.Encode();
    dlg.PumpMessages();
    if (!image.Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return ReportFailure(image);
    }
    TrackBuffer track(new (kTrackAlignment, std::nothrow) uint8_t[header.TrackBytes()]);
    if (!track) return ReportFailure(image.FinalPath(), std::strerror(ENOMEM));
    const uint32_t clockStart = platform::GetTickCount();
    const CopyEnd end = CopyTracks(dlg, device, header, track.get(), image);
    if (end == CopyEnd::ReadFailed) return 0;
    if (end == CopyEnd::WriteFailed) return ReportFailure(image);
    elapsedMs = platform::GetTickCount() - clockStart;
    track.reset();
    if (!image.Publish()) return ReportFailure(image);
    return 1;
}

}  // namespace

int CMonitorDlg::CopyVolumeImage(int index, uint32_t& elapsedMs) {
    VolumeHandle device = OpenVolumeDevice(*m_driveMap, index, VolumeMode::Read);
    if (!device) return 0;
    DISK_GEOMETRY geometry{};
    if (!GetDiskGeometry(device, &geometry)) {
        CloseVolumeDevice(device);
        return 0;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    std::string label;
    m_slots[index]->GetLabel(label);
    const std::string folder = VolumeBackupFolder(m_backupRoot, label, m_slots[index]->GetSerial());
    CreateFolderChain(folder);
    PendingImage image(folder, ImageFileName(now));
    if (!image.Create()) {
        CloseVolumeDevice(device);
        return 0;
    }
    const ImageHeader header = ImageHeader::FromGeometry(geometry);
    FillGeometryCells(m_driveList, index, geometry);
    const int result = WriteImage(*this, device, header, image, elapsedMs);
    CloseVolumeDevice(device);
    return result;
}
