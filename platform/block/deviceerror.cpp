/*
 * Turns a device error into the Japanese text for the user. Given a device number, it first looks
 * at the device as it is now: a busy one is described by its mount points and holders, and other
 * errors pass through ToldDeviceError, which may change them to ReadOnly or Gone from what sysfs
 * shows. Number 0 skips these lookups.
 */
#include "platform/block/deviceerror.h"

#include <unistd.h>

#include "platform/block/mountpoints.h"
#include "platform/block/sysfs.h"

namespace platform {
namespace {

// No device behind the number any more; for a failed or cut-short transfer a
// medium of no size counts too (a detached loop device, a card pulled from
// its reader).
bool DeviceGone(uint64_t device, DeviceError e) {
    // NoMedium is left out because an empty card reader may show size 0 while still attached; it
    // becomes Gone only when the sysfs folder is missing.
    const bool transfer = e == DeviceError::Io || e == DeviceError::OutOfRange;
    return access(SysfsBlockPath(device).c_str(), F_OK) != 0 ||
           (transfer && SysfsValue(device, "size") == "0");
}

std::string Joined(const std::vector<std::string>& points) {
    std::string text;
    for (const std::string& point : points) text += (text.empty() ? "" : ", ") + point;
    return text;
}

// Where it is mounted and, where mountinfo cannot say it, who holds it.
std::string BusyText(uint64_t device) {
    // A mount the kernel's list explains fully ends the search. For one served through a daemon
    // the holders follow on a second line, and without any mount they stand alone.
    const std::vector<std::string> points = MountPointsOf(device);
    std::string text = points.empty() ? "" : Joined(points) + " にマウントされています";
    if (!points.empty() && !MountedThroughDaemon(device)) return text;
    const std::vector<DeviceHolder> holders = OtherHoldersOf(device);
    // With no mount either, this returns an empty text, and DescribeDeviceError falls back to its
    // general Busy message.
    if (holders.empty()) return text;
    return text + (text.empty() ? "" : "\r\n") + HoldersText(holders) + " が使用中です";
}

}  // namespace

std::string DescribeDeviceError(DeviceError e) {
    switch (e) {
        case DeviceError::NoEntry:
            return "ドライブが割り当てられていません";
        case DeviceError::NoMedium:
            return "メディアが入っていません";
        case DeviceError::Unrecognised:
            return "ボリュームを認識できません";
        case DeviceError::Busy:
            return "他のプログラムが使用中です";
        case DeviceError::Access:
            return "アクセス権がありません";
        case DeviceError::NoSpace:
            return "保存先の空きがありません";
        case DeviceError::Io:
            return "デバイスの入出力エラーです";
        case DeviceError::OutOfRange:
            return "ボリュームの範囲外への転送です";
        case DeviceError::Invalid:
            return "不正な要求です";
        case DeviceError::ReadOnly:
            return "書き込み禁止のメディアです";
        case DeviceError::Gone:
            return "デバイスが取り外されました";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new enumerator lacks a text.
    return "不明なデバイスエラーです";
}

DeviceError ToldDeviceError(DeviceError e, uint64_t device) {
    if (device == 0) return e;
    // Access stays Access unless the attribute reads exactly "1"; a missing attribute reads as
    // empty.
    if (e == DeviceError::Access && SysfsValue(device, "ro") == "1") return DeviceError::ReadOnly;
    const bool failed =
        e == DeviceError::Io || e == DeviceError::OutOfRange || e == DeviceError::NoMedium;
    if (failed && DeviceGone(device, e)) return DeviceError::Gone;
    return e;
}

std::string DescribeDeviceError(DeviceError e, uint64_t device) {
    if (device != 0 && e == DeviceError::Busy) {
        if (std::string text = BusyText(device); !text.empty()) return text;
    }
    return DescribeDeviceError(ToldDeviceError(e, device));
}

}  // namespace platform
