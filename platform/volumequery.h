#pragma once

#include <cstdint>
#include <string>

#include "platform/deviceerror.h"
#include "platform/drivemap.h"
#include "platform/result.h"

namespace platform {

// What GetVolumeInformationA reports of a volume. Texts are UTF-8.
struct VolumeDescription {
    uint32_t serial = 0;
    std::string label;
    std::string fileSystem;  // "FAT", "FAT32", "exFAT", "NTFS", ... as Windows names them
};

// Probes the volume of a drive letter; fails quietly (an error value) for an
// empty reader, a missing entry or unrecognised content.
Result<VolumeDescription, DeviceError> QueryVolume(const DriveMap& map, char letter);

}  // namespace platform
