#pragma once

#include <cstdint>
#include <vector>

#include "platform/blocksource.h"
#include "platform/drivefiles.h"
#include "platform/fat/fattable.h"
#include "platform/fat/layout.h"
#include "platform/result.h"

namespace platform::fat {

// A directory: cluster 0 is the fixed root of FAT12/16, else its first cluster.
struct DirRef {
    uint32_t cluster = 0;
    bool operator==(const DirRef&) const = default;
};

// All slots of one directory read into memory, with where each one lies.
struct DirImage {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> clusterOffsets;  // empty for the fixed root
    uint64_t fixedOffset = 0;
    uint32_t clusterBytes = 0;

    size_t slotCount() const { return bytes.size() / kDirEntrySize; }
    uint64_t SlotOffset(size_t slot) const;
};

// Reads what the directory's chain holds, at most Windows' 65536 entries; a
// damaged chain yields the slots before the damage.
Result<DirImage, FileError> ReadDirImage(BlockSource& source, FatTable& fat, const Layout& layout,
                                         DirRef dir);

}  // namespace platform::fat
