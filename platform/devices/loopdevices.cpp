/*
 * Goes through the block devices in sysfs and keeps the loop devices whose backing file has the
 * same file system and inode as the given file, so a hard link or symbolic link to it matches too.
 * Anything but a regular file gives an empty list.
 */
#include "platform/devices/loopdevices.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/devices/mountpoints.h"

namespace platform {
namespace {

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::vector<uint64_t> LoopDevicesOver(const std::string& file, const std::string& sysBlock) {
    std::vector<uint64_t> devices;
    struct stat target {};
    if (stat(file.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return devices;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysBlock, ec)) {
        const std::string loop = entry.path().string() + "/loop";
        const std::string backing = FirstLine(loop + "/backing_file");
        // Shifted into the file, it shows another volume, or none.
        if (backing.empty() || FirstLine(loop + "/offset") != "0") continue;
        struct stat st {};
        // Inode numbers are unique only within one file system, so both must agree. A backing file
        // no longer reachable by its listed name is passed over.
        if (stat(backing.c_str(), &st) != 0 || st.st_dev != target.st_dev ||
            st.st_ino != target.st_ino) {
            continue;
        }
        if (const uint64_t device = ParseDevice(FirstLine(entry.path().string() + "/dev"))) {
            devices.push_back(device);
        }
    }
    return devices;
}

}  // namespace platform
