#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Another holder of a block device than this program: a process that has it,
// a partition on it or the disk it lies on open (a FUSE daemon, a disk tool,
// a second imager), or a device stacked on it (device-mapper, md).
struct DeviceHolder {
    std::string name;  // the program's name, or the stacked device's ("dm-0")
    int pid = 0;       // 0 for a stacked device
};

// Every other holder; processes whose descriptors we may not see are missed.
std::vector<DeviceHolder> OtherHoldersOf(uint64_t device);

// The same, less those that let go within a moment: udev and udisks2 probe a
// device that has just changed with a short read-only open of their own.
std::vector<DeviceHolder> LastingHoldersOf(uint64_t device);

// How the user reads them: "fusefat (PID 1234)、dm-0".
std::string HoldersText(const std::vector<DeviceHolder>& holders);

// The block device served by the FUSE daemon of the mount at `point`, whose
// mountinfo names no device: the one a process holds open while its command
// line names the mount point. 0 when none does.
uint64_t FuseMountDevice(const std::string& point);

}  // namespace platform
