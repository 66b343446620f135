#pragma once

#include <cstdint>
#include <string>

#include "platform/deviceerror.h"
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
};

// The drive map is the folder "drives" in the current directory; the entry for
// drive E is "E:" (letter case ignored).
std::string DriveMapFolder();

// letter: 'A'..'Z' (lower case accepted).
Result<VolumeWindow, DeviceError> ResolveDrive(char letter);

}  // namespace platform
