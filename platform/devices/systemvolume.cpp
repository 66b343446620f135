/*
 * Decides whether the running system depends on a device's volume, and in which way. SystemUseOf
 * tests in a fixed order and returns the first match: a system mount point, then active swap, then
 * a mount of any kind on a disk that is no removable medium. A device that holds both the root and
 * a swap is therefore reported as a system mount.
 */
#include "platform/devices/systemvolume.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <sys/stat.h>

#include "platform/block/mountpoints.h"
#include "platform/block/sysfs.h"

namespace platform {
namespace {

constexpr std::array<std::string_view, 7> kSystemPoints = {"/",    "/boot", "/boot/efi", "/efi",
                                                           "/usr", "/var",  "/home"};

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A medium taken out by hand: the kernel's flag, a card slot, a USB disk, or
// a loop device (an image someone attached).
bool IsRemovableMedium(uint64_t device) {
    const std::string disk = SysfsDiskPath(DiskOfDevice(device));
    if (FirstLine(disk + "/removable") == "1") return true;
    std::error_code ec;
    // The resolved path runs through the buses the disk hangs on, so a USB disk has a folder like
    // "usb1" in it. A path that cannot be resolved counts as fixed, the stricter answer.
    const std::string real = std::filesystem::canonical(disk, ec).string();
    if (ec) return false;
    const std::string name = real.substr(real.find_last_of('/') + 1);
    return name.starts_with("mmcblk") || name.starts_with("loop") ||
           real.find("/usb") != std::string::npos;
}

// Not symmetric: a candidate partition sda2 matches the device sda through its disk, but a
// candidate sda does not match the device sda2.
bool OnDevice(uint64_t candidate, uint64_t device) {
    return candidate == device || DiskOfDevice(candidate) == device;
}

// An active swap on the device, read from the table's first column.
std::string SwapOn(uint64_t device, const std::string& swaps) {
    std::ifstream in(swaps);
    std::string line;
    std::getline(in, line);  // the heading
    for (std::string name; in >> name && std::getline(in, line);) {
        struct stat st {};
        // stat follows links, so a mapped name is judged by the node it leads to. A swap file is a
        // regular file and is passed over here.
        if (stat(name.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && OnDevice(st.st_rdev, device)) {
            return name;
        }
    }
    return "";
}

}  // namespace

SystemUse SystemUseOf(uint64_t device, const std::string& mountinfo, const std::string& swaps) {
    if (device == 0) return {};
    const std::vector<std::string> points = MountPointsOf(device, mountinfo);
    for (const std::string& point : points) {
        for (std::string_view system : kSystemPoints) {
            if (point == system) return {SystemUse::SystemMount, point};
        }
    }
    if (std::string swap = SwapOn(device, swaps); !swap.empty()) return {SystemUse::Swap, swap};
    if (!points.empty() && !IsRemovableMedium(device)) return {SystemUse::FixedDisk, points[0]};
    return {};
}

}  // namespace platform
