#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One mount of a block device; a FUSE mount counts as a mount of the block
// device its source names.
struct BlockMount {
    uint64_t device;
    std::string point;
    bool whole;         // the file system's root is shown there, not a folder bound below it
    bool named = true;  // mountinfo names the device; else its daemon was found holding it
};
// Every mount of a block device that mountinfo lists, first mounted first.
std::vector<BlockMount> BlockMounts(const std::string& mountinfo = "/proc/self/mountinfo");

// Where the block device, or a partition on it when it is a whole disk, is
// mounted, as /proc/self/mountinfo lists it by device number; first mounted first.
std::vector<std::string> MountPointsOf(uint64_t device,
                                       const std::string& mountinfo = "/proc/self/mountinfo");

// Whether one of those mounts names no device in mountinfo and was found
// through the FUSE daemon that holds the device.
bool MountedThroughDaemon(uint64_t device, const std::string& mountinfo = "/proc/self/mountinfo");

// The block devices of those mounts, one for each mount, last mounted first:
// what has to be unmounted before the device is free.
std::vector<uint64_t> MountedDevicesOf(uint64_t device,
                                       const std::string& mountinfo = "/proc/self/mountinfo");

// Where the volume at `offset` bytes into the block device is mounted: the
// device itself at offset 0, or its partition that begins there; "" when it is not.
std::string VolumeMountPoint(uint64_t device, uint64_t offset,
                             const std::string& mountinfo = "/proc/self/mountinfo");

// True when the host path (or, while it does not exist, its nearest folder
// that does) lies in a file system mounted from the block device or from a
// partition on it, however that mount is reached (FUSE, a bind mount, a link).
bool PathOnDevice(const std::string& path, uint64_t device,
                  const std::string& mountinfo = "/proc/self/mountinfo");

// The device number of the whole disk a block device lies on (its own for a disk).
uint64_t DiskOfDevice(uint64_t device);

// Holders besides mounts (devices/holders.cpp).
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
