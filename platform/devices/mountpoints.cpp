/*
 * Reads mountinfo into one record per mount that leads to a block device, and answers questions
 * about mounts from those records. The queries read the table afresh each time and treat device 0
 * as none. Most of them match through IsOnDevice, so asking about a disk includes its partitions,
 * while asking about a partition leaves out its disk. For a FUSE mount without a device source,
 * the search goes through the processes in holders.cpp, which in turn use DiskOfDevice from here.
 */
#include "platform/devices/mountpoints.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/drivemap.h"

namespace platform {
namespace {

uint64_t ParseDevice(const std::string& text) {
    unsigned maj = 0, min = 0;
    char colon = 0;
    std::istringstream in(text);
    // "8:1" becomes device 8:1; anything that does not read as two numbers around a colon gives 0,
    // which callers take as no device.
    if (!(in >> maj >> colon >> min) || colon != ':') return 0;
    return makedev(maj, min);
}

// mountinfo writes a space, tab, newline and backslash in a path as \ooo.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        auto digit = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        // In "My\040Disk" the digits 0, 4 and 0 give 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash
        // without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && digit(i + 1) && digit(i + 2) &&
            digit(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The block device named as the source after the " - " separator; for a FUSE
// mount that names none, the one its daemon holds.
uint64_t SourceDevice(const std::string& line, const std::string& point, bool& named) {
    // The number of optional fields before the separator varies, so the type and source cannot be
    // found by counting from the start.
    const size_t separator = line.find(" - ");
    if (separator == std::string::npos) return 0;
    std::istringstream fields(line.substr(separator + 3));
    std::string type, source;
    fields >> type >> source;
    if (type.starts_with("fuse") && !source.starts_with("/dev/")) {
        // Tells the caller that the device was inferred from a process and not read from the
        // table; MountedThroughDaemon relies on it.
        named = false;
        return FuseMountDevice(point);
    }
    struct stat st {};
    if (!source.starts_with("/dev/") || stat(Unescaped(source).c_str(), &st) != 0 ||
        !S_ISBLK(st.st_mode)) {
        return 0;
    }
    return st.st_rdev;
}

}  // namespace

std::vector<BlockMount> BlockMounts(const std::string& mountinfo) {
    std::vector<BlockMount> mounts;
    std::ifstream in(mountinfo);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, point;
        if (!(fields >> id >> parent >> dev >> root >> point)) continue;
        uint64_t mounted = ParseDevice(dev);
        bool named = true;
        // Major 0: no block device of its own (FUSE): the source names it, if any.
        if (major(mounted) == 0) mounted = SourceDevice(line, Unescaped(point), named);
        // A root other than "/" means that only a folder of the volume is mounted here.
        if (mounted != 0) mounts.push_back({mounted, Unescaped(point), root == "/", named});
    }
    return mounts;
}

namespace {

// Where a partition begins on its disk, in bytes; 0 for a whole disk.
uint64_t PartitionStart(uint64_t device) {
    std::ifstream in(DriveMap::SysfsBlockPath(device) + "/start");
    uint64_t sectors = 0;
    // sysfs counts in units of 512 bytes whatever the disk's own sector size: a start of 2048 is
    // byte 1048576. A whole disk has no such file, so the read fails and gives 0.
    return in >> sectors ? sectors * 512 : 0;
}

// A mount of the device itself or of a partition on it.
bool IsOnDevice(const BlockMount& m, uint64_t device) {
    return m.device == device || DiskOfDevice(m.device) == device;
}

}  // namespace

uint64_t DiskOfDevice(uint64_t device) {
    std::ifstream numbers(DriveMap::SysfsDiskPath(device) + "/dev");
    std::string text;
    std::getline(numbers, text);
    const uint64_t disk = ParseDevice(text);
    // A device whose disk cannot be looked up counts as its own disk.
    return disk != 0 ? disk : device;
}

std::vector<std::string> MountPointsOf(uint64_t device, const std::string& mountinfo) {
    std::vector<std::string> points;
    if (device == 0) return points;
    for (const BlockMount& m : BlockMounts(mountinfo)) {
        if (IsOnDevice(m, device)) points.push_back(m.point);
    }
    return points;
}

bool MountedThroughDaemon(uint64_t device, const std::string& mountinfo) {
    if (device == 0) return false;
    for (const BlockMount& m : BlockMounts(mountinfo)) {
        if (!m.named && IsOnDevice(m, device)) return true;
    }
    return false;
}

std::vector<uint64_t> MountedDevicesOf(uint64_t device, const std::string& mountinfo) {
    std::vector<uint64_t> devices;
    if (device == 0) return devices;
    const std::vector<BlockMount> mounts = BlockMounts(mountinfo);
    // Backwards through the table, so a later mount comes before an earlier one it may lie on. A
    // device mounted twice is listed twice.
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) {
        if (IsOnDevice(*m, device)) devices.push_back(m->device);
    }
    return devices;
}

bool PathOnDevice(const std::string& path, uint64_t device, const std::string& mountinfo) {
    if (device == 0 || path.empty()) return false;
    std::string existing = path;
    struct stat st {};
    // A path that does not exist yet is judged by its nearest existing parent: for
    // "/mnt/a/new/file" with only "/mnt/a" present, that is "/mnt/a". A relative path that runs
    // out of slashes gives false.
    while (stat(existing.c_str(), &st) != 0) {
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/") return false;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    for (const BlockMount& m : BlockMounts(mountinfo)) {
        struct stat at {};
        // Comparing file systems instead of path text also holds when the path runs through a
        // symbolic link.
        if (IsOnDevice(m, device) && stat(m.point.c_str(), &at) == 0 && at.st_dev == st.st_dev) {
            return true;
        }
    }
    return false;
}

std::string VolumeMountPoint(uint64_t device, uint64_t offset, const std::string& mountinfo) {
    if (device == 0) return "";
    for (const BlockMount& m : BlockMounts(mountinfo)) {
        // A folder of the volume bound elsewhere shows only part of its files.
        if (!m.whole) continue;
        // Either the device itself is mounted and the volume begins at byte 0, or a partition of
        // it is mounted that begins exactly at the offset: 1048576 finds the one starting at
        // sector 2048.
        const bool whole = m.device == device && offset == 0;
        const bool partition = m.device != device && DiskOfDevice(m.device) == device &&
                               PartitionStart(m.device) == offset;
        if (whole || partition) return m.point;
    }
    return "";
}

}  // namespace platform
