#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/block/deviceerror.h"
#include "platform/result.h"

namespace platform {

// Where a drive letter's volume lies: the file or block device behind the
// drive map entry and the byte window of the volume inside it (first MBR/GPT
// partition, or the whole device).
struct VolumeWindow {
    std::string path;  // the resolved device node or image file
    bool isBlockDevice = false;
    uint64_t offset = 0;  // first byte of the volume
    uint64_t length = 0;  // bytes of the volume
    uint32_t sectorSize = 512;

    // Positional transfers on a descriptor of `path`, offsets counted from the
    // volume's first byte. A transfer that would cross the end is cut at it;
    // the result is the byte count moved (0 at the end).
    Result<size_t, DeviceError> ReadAt(int fd, uint64_t at, void* buf, size_t len) const;
    Result<size_t, DeviceError> WriteAt(int fd, uint64_t at, const void* buf, size_t len) const;
};

}  // namespace platform
