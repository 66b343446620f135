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
    bool whole;  // the file system's root is shown there, not a folder bound below it
};
// Every mount of a block device that mountinfo lists, first mounted first.
std::vector<BlockMount> BlockMounts(const std::string& mountinfo = "/proc/self/mountinfo");

// Where the block device, or a partition on it when it is a whole disk, is
// mounted, as /proc/self/mountinfo lists it by device number; first mounted first.
std::vector<std::string> MountPointsOf(uint64_t device,
                                       const std::string& mountinfo = "/proc/self/mountinfo");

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

}  // namespace platform
