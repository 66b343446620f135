/*
 * Puts a chosen image back onto a FAT drive, with the user's confirmation ahead of the first
 * write. RecoverImage checks the file system, has the user pick a file, offers the unmount and
 * opens the device; RecoverFrom then checks the image, asks its questions, records the recovery
 * and calls WriteImageBack. The open device passes by reference to RecoverFrom, which closes it on
 * every way out. How the writing ended comes back in a RecoveryRun, from which FailureText words
 * the message.
 */
#include "backup/imagerecovery.h"

#include <array>
#include <optional>
#include <utility>

#include "backup/imageheader.h"
#include "backup/imagerecovery_write.h"
#include "backup/recoverytexts.h"
#include "drives/driveslot.h"
#include "drives/recoveryrecord.h"
#include "drives/rightsnotice.h"
#include "drives/unmountoffer.h"
#include "drives/volumedevice.h"
#include "drives/volumeidentity.h"
#include "drives/workwindow.h"
#include "platform/host/hostreader.h"

namespace texts = recoverytexts;

namespace {

// OK and Cancel, the warning icon, Cancel as the default: before any write.
constexpr UINT kWriteQuestion = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;

bool IsFatDrive(WorkWindow& window, int index) {
    const CDriveSlot* slot = window.Slot(index);
    std::string name;
    if (slot != nullptr) slot->GetFileSystemName(name);
    return IsFatFileSystem(name, window.Options().exfat != 0);
}

// A drive the user may not read is no drive of another format: the box says
// which right is missing and what the user can do.
std::string NotRecoverableText(WorkWindow& window, int index) {
    const CDriveSlot* slot = window.Slot(index);
    // With no slot there is no error to ask about, so the plain not-FAT text is used.
    if (slot == nullptr || slot->QueryError() != platform::DeviceError::Access) {
        return texts::kNotFat;
    }
    return texts::OpenFailed(index,
                             MissingRightsText(window.Drives(), static_cast<char>('A' + index)));
}

// Both questions; true when the user said OK to each that was asked.
bool Confirmed(WorkWindow& window, uint64_t imageBytes, uint64_t deviceBytes) {
    // Equal sizes bring one box, differing sizes two; Cancel in the first skips the second.
    if (imageBytes != deviceBytes &&
        window.MessageBox(texts::kSizeDiffers, kWriteQuestion) != IDOK) {
        return false;
    }
    return window.MessageBox(texts::kFinalQuestion, kWriteQuestion) == IDOK;
}

std::string FailureText(const RecoveryRun& run, const std::string& path, int index) {
    using End = RecoveryRun::End;
    // The write and verify ends name the offset where the run failed; the image, flush and stop
    // ends tell just how much had been written.
    switch (run.end) {
        case End::Done:
            break;
        case End::ImageShort:
            return texts::ImageShort(path, index, run.written);
        case End::ImageUnreadable:
            return texts::ImageUnreadable(path, run.reason, index, run.written);
        case End::WriteFailed:
            return texts::WriteFailed(index, run.offset, run.reason, run.written);
        case End::FlushFailed:
            return texts::FlushFailed(index, run.reason, run.written);
        case End::VerifyUnreadable:
            return texts::VerifyUnreadable(index, run.offset, run.reason, run.written);
        case End::VerifyDiffers:
            return texts::VerifyDiffers(index, run.offset, run.written);
        case End::NoMemory:
            return texts::NoMemory(index);
        case End::Stopped:
            return texts::Stopped(index, run.written);
    }
    return {};
}

// From the open image file on: the header, the questions and the writing.
void RecoverFrom(WorkWindow& window, int index, VolumeHandle& device, const std::string& path) {
    auto opened = platform::HostReader::Open(path);
    if (!opened) {
        CloseVolumeDevice(device);
        return window.SetStatusText(texts::kFileReadFailed);
    }
    // Held in an optional so that reset() can close the image before the device is closed.
    std::optional<platform::HostReader> file(std::move(opened.value()));
    std::array<uint8_t, ImageHeader::kSize> head{};
    auto got = file->Read(head.data(), head.size());
    if (!got) {
        CloseVolumeDevice(device);
        return window.SetStatusText(texts::kFileReadFailed);
    }
    // A short read is no error yet: the missing bytes decode as zero, so a file of 160 bytes or
    // fewer has a zero sector size and fails DataBytes below.
    const ImageHeader header = ImageHeader::Decode(head.data(), got.value());
    if (!header.DataBytes()) {
        CloseVolumeDevice(device);
        window.MessageBox(texts::DamagedHeader(path, index));
        return;
    }
    // Told before any question: no answer could make it whole.
    if (!ImageHoldsItsData(*file, header)) {
        CloseVolumeDevice(device);
        window.MessageBox(texts::ImageShort(path, index, 0));
        return;
    }
    DISK_GEOMETRY geometry{};
    if (!GetDiskGeometry(device, &geometry)) {
        CloseVolumeDevice(device);
        return window.SetStatusText(texts::kNoGeometry);
    }
    // The header's VolumeBytes cannot wrap here, since DataBytes has accepted the same factors.
    if (!Confirmed(window, header.VolumeBytes(), VolumeBytes(geometry))) {
        CloseVolumeDevice(device);
        window.MessageBox(texts::kCancelled);
        return;
    }
    const char letter = static_cast<char>('A' + index);
    const CDriveSlot* slot = window.Slot(index);
    // Remembered before the first track: a recovery cut off leaves a mixed card.
    if (!KeepRecoveryRecord(MakeRecoveryRecord(letter, device->size(),
                                               slot != nullptr ? slot->GetSerial() : 0, path,
                                               ImageBootSerial(path)))) {
        // No record, no write: WriteImageBack has not been called yet, so giving up here leaves
        // the drive's data as it was.
        CloseVolumeDevice(device);
        window.MessageBox(texts::kNoRecord);
        return;
    }
    // Covers both the write and the read-back, which happen inside WriteImageBack.
    window.Busy() = 1;
    const RecoveryRun run = WriteImageBack(window, index, device, *file, header);
    window.Busy() = 0;
    // A failed recovery that wrote anything leaves a mixed card too.
    if (run.end == RecoveryRun::End::Done || run.written == 0) DropRecoveryRecord(letter);
    window.SetProgressPos(0);
    file.reset();
    CloseVolumeDevice(device);
    window.SetStatusText("");
    if (run.end != RecoveryRun::End::Done) {
        window.MessageBox(FailureText(run, path, index));
        return;
    }
    // The drive filling up is not a failure: the bytes that fit are verified and the run can still
    // end as Done. With 1000 MiB of image data on a 900 MiB drive, leftOver is 100 MiB.
    if (run.leftOver != 0) window.MessageBox(texts::DidNotFit(index, run.leftOver, run.written));
    window.MessageBox(texts::kFinished);
}

}  // namespace

std::optional<std::string> ChooseImageFile(WorkWindow& owner, const std::string& initialFolder) {
    return owner.OpenFileDialog({"Open ZVK File", "Zelvan Image", "*.zvk", initialFolder, "zvk"});
}

void RecoverImage(WorkWindow& window, int index) {
    if (!IsFatDrive(window, index)) {
        window.MessageBox(NotRecoverableText(window, index));
        return;
    }
    // The file is chosen before the unmount is offered, so a cancelled dialog leaves the drive
    // mounted as it was.
    const std::optional<std::string> path = ChooseImageFile(window, window.Options().backupRoot);
    if (!path) {
        window.MessageBox(texts::kChoiceCancelled);
        return;
    }
    const AskUser ask = [&window](const std::string& text, UINT type) {
        return window.MessageBox(text, type);
    };
    // Settled before the open for writing; when it returns false the recovery ends with no further
    // box from here.
    if (!OfferUnmount(window.Drives(), index, ask)) return;
    // A starting value, so the failure text below has an error to describe even if the open sets
    // none.
    platform::DeviceError why = platform::DeviceError::Io;
    VolumeHandle device = OpenVolumeDevice(window.Drives(), index, VolumeMode::Write, &why);
    if (!device) {
        const char letter = static_cast<char>('A' + index);
        window.MessageBox(
            texts::OpenFailed(index, why == platform::DeviceError::Access
                                         ? MissingRightsText(window.Drives(), letter)
                                         : window.Drives().DescribeError(letter, why)));
        return;
    }
    window.SetStatusText(texts::Recovering(index));
    RecoverFrom(window, index, device, *path);
}
