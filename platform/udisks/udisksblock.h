#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What udisks2 tells of a block device's content from its own probe (the
// udev database's word), read over the system bus without the device being
// opened: the one word on a volume for a user who may not read it.
struct UdisksBlockId {
    std::string type;     // blkid's name: "vfat", "exfat", ...
    std::string version;  // "FAT12", "FAT16", "FAT32", ...
    std::string uuid;     // "1234-ABCD"
    std::string label;    // UTF-8
    uint64_t size = 0;    // bytes
};

// Nothing when udisks2 does not answer or knows no such device.
std::optional<UdisksBlockId> UdisksBlockIdOf(uint64_t device);

}  // namespace platform
