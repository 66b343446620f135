#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Where a block device's volume lies, as the kernel's own reading of it in
// sysfs tells without the device being opened (for a user who may not): the
// first partition the kernel found on it, or the whole device.
struct SysfsVolume {
    uint64_t device = 0;  // the block device that is the volume itself
    uint64_t offset = 0;  // bytes from the start of the device asked about
    uint64_t length = 0;
    uint32_t sectorSize = 512;
};

// Nothing when sysfs knows no such device.
std::optional<SysfsVolume> SysfsVolumeOf(uint64_t device);

}  // namespace platform
