#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The sysfs folder of a block device, and that of the whole disk it lies on
// (its own for a disk).
std::string SysfsBlockPath(uint64_t device);
std::string SysfsDiskPath(uint64_t device);

// The first line of one of a block device's sysfs attributes ("" without it).
std::string SysfsValue(uint64_t device, const char* name);

// A device number written as "major:minor" (a sysfs dev file, mountinfo); 0
// when the text is none.
uint64_t ParseDeviceNumber(const std::string& text);

}  // namespace platform
