#pragma once

#include <cstdint>

// The attribute bits of a directory entry as the FAT stores them, which every
// engine reports its entries in.
namespace platform::fat {

enum Attribute : uint8_t {
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kVolumeLabel = 0x08,
    kDirectory = 0x10,
    kArchive = 0x20,
    kLongName = 0x0F,  // the four low bits together mark a long-name entry
};

}  // namespace platform::fat
