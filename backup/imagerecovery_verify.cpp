#include <algorithm>

#include "backup/imagerecovery_write.h"
#include "backup/recoverytexts.h"
#include "backup/trackbuffer.h"
#include "drives/workwindow.h"
#include "platform/sys/digest.h"

namespace {

using End = RecoveryRun::End;

void Fail(RecoveryRun& run, End end, uint64_t offset, std::string reason = {}) {
    run.end = end;
    run.offset = offset;
    run.reason = std::move(reason);
}

// The first byte in which the drive differs from the image's data area; a
// piece that cannot be read counts as differing at its start.
uint64_t FirstDifference(const VolumeHandle& device, platform::HostReader& file, uint8_t* buffer,
                         uint32_t bufferBytes, uint64_t written) {
    TrackBuffer image = MakeTrackBuffer(bufferBytes);
    if (!image) return 0;
    for (uint64_t at = 0; at < written;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bufferBytes, written - at));
        auto onDrive = device->ReadAt(at, buffer, n);
        auto inFile = file.ReadAt(ImageHeader::kDataStart + at, image.get(), n);
        if (!onDrive || !inFile || onDrive.value() != n || inFile.value() != n) return at;
        const auto [d, f] = std::mismatch(buffer, buffer + n, image.get());
        if (d != buffer + n) return at + static_cast<uint64_t>(d - buffer);
        at += n;
    }
    return written;
}

}  // namespace

void VerifyWritten(WorkWindow& window, int index, const VolumeHandle& device,
                   platform::HostReader& file, uint8_t* buffer, uint32_t bufferBytes,
                   const platform::Digest& writtenHash, uint32_t trackBytes, RecoveryRun& run) {
    if (!device->Flush()) {
        return Fail(run, End::FlushFailed, 0,
                    platform::DescribeDeviceError(platform::DeviceError::Io));
    }
    window.SetStatusText(recoverytexts::Verifying(index));
    // What the reads see must come from the medium, not from the pages just written.
    (void)device->DropCache();
    platform::StreamDigest back;
    for (uint64_t at = 0; at < run.written;) {
        if (trackBytes != 0) {
            window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(at / trackBytes)));
        }
        // Every byte is written by now: a stop leaves the card unverified, and says so.
        if (window.StopRequested()) return Fail(run, End::Stopped, at);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bufferBytes, run.written - at));
        auto got = device->ReadAt(at, buffer, n);
        if (!got) return Fail(run, End::VerifyUnreadable, at, DescribeDeviceError(got.error()));
        if (got.value() != n) {
            return Fail(run, End::VerifyUnreadable, at + got.value(), "the drive ended early");
        }
        back.Update(buffer, n);
        at += n;
    }
    if (back.Final() == writtenHash) return;
    Fail(run, End::VerifyDiffers, FirstDifference(device, file, buffer, bufferBytes, run.written));
}
