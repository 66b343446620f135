#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What GetVolumeInformationA reports of a volume. Texts are UTF-8.
struct VolumeDescription {
    uint32_t serial = 0;
    std::string label;
    std::string fileSystem;  // "FAT", "FAT32", "exFAT", "NTFS", ... as Windows names them
};

}  // namespace platform
