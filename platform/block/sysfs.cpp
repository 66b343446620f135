/*
 * Finds block devices in sysfs by their number and reads their attributes as text. A failed read
 * shows only as an empty string.
 */
#include "platform/block/sysfs.h"

#include <fstream>
#include <sstream>

#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

std::string SysfsBlockPath(uint64_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The folder is reached through a link, so ".." leads to the disk only when the system resolves
// it; shortening the path as text would break it.
std::string SysfsDiskPath(uint64_t device) {
    const std::string own = SysfsBlockPath(device);
    // Only a partition has this attribute; its folder lies inside its disk's.
    return access((own + "/partition").c_str(), F_OK) == 0 ? own + "/.." : own;
}

std::string SysfsValue(uint64_t device, const char* name) {
    std::ifstream in(SysfsBlockPath(device) + "/" + name);
    std::string value;
    std::getline(in, value);
    return value;
}

// "8:1" gives major 8, minor 1; text after the minor number is ignored.
uint64_t ParseDeviceNumber(const std::string& text) {
    unsigned maj = 0, min = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> maj >> colon >> min) || colon != ':') return 0;
    return makedev(maj, min);
}

}  // namespace platform
