/*
 * Clears a mount out of the way of a raw write, with the user's consent. True also covers the
 * cases with nothing to offer, so it does not mean that the device is free.
 */
#include "drives/unmountoffer.h"

#include "platform/devices/mountpoints.h"
#include "platform/drivemap.h"
#include "platform/udisks/udisksunmount.h"

namespace {

// The second button is the default, so a bare Enter cancels and leaves the mount alone.
constexpr UINT kUnmountQuestion = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;

// Opens with the full stop that ends the mount reason put before it.
constexpr const char* kUnmountAsked = "。\r\nマウントを解除して書き込みますか？";
constexpr const char* kUnmountFailed = "マウントを解除できませんでした。何も書き込んでいません\r\n";

}  // namespace

bool OfferUnmount(const platform::DriveMap& drives, int driveIndex, const AskUser& ask) {
    const char letter = static_cast<char>('A' + driveIndex);
    const std::string where = drives.MountedReason(letter);
    // Only a mount can be undone; another holder is named when the write is refused.
    if (where.empty() || !platform::UdisksRuns() ||
        platform::MountPointsOf(drives.DeviceNumber(letter)).empty()) {
        return true;
    }
    if (ask(where + kUnmountAsked, kUnmountQuestion) != IDOK) return false;
    const platform::Result<void, platform::DeviceError> unmounted =
        platform::UnmountThroughUdisks(drives.DeviceNumber(letter));
    if (unmounted) return true;
    // Only a notice: the answer is not used.
    ask(kUnmountFailed + platform::DescribeDeviceError(unmounted.error()), MB_OK);
    return false;
}
