#pragma once

#include <cstdint>

#include "platform/drivefiles.h"
#include "platform/fat/records.h"
#include "platform/result.h"

namespace platform::fat {

enum class FatType { Fat12, Fat16, Fat32 };

// Where everything of one FAT volume lies, in bytes from the volume start,
// worked out once from the boot sector.
struct Layout {
    FatType type = FatType::Fat12;
    uint32_t bytesPerSector = 0;
    uint32_t clusterBytes = 0;
    uint32_t fatCount = 0;
    uint64_t fatOffset = 0;   // the first FAT
    uint64_t fatBytes = 0;    // one FAT
    uint64_t rootOffset = 0;  // FAT12/16: the fixed root directory
    uint64_t rootBytes = 0;
    uint32_t rootCluster = 0;       // FAT32: first cluster of the root directory
    uint64_t dataOffset = 0;        // cluster 2
    uint32_t clusterCount = 0;      // data clusters: numbers 2 .. clusterCount + 1
    uint64_t fsInfoOffset = 0;      // 0: none
    uint64_t backupBootOffset = 0;  // 0: none
    bool hasBootLabel = false;      // BS_VolLab is present (extended boot signature)

    bool IsCluster(uint32_t c) const { return c >= 2 && c - 2 < clusterCount; }
    uint64_t ClusterOffset(uint32_t c) const {
        return dataOffset + static_cast<uint64_t>(c - 2) * clusterBytes;
    }
};

// Checks the BPB and derives the layout; anything inconsistent is NotFat.
Result<Layout, FileError> ParseBootSector(const BootSector& boot);

// The boot tail (serial, label) of the type's extended BPB.
BootTail& TailOf(BootSector& boot, FatType type);

}  // namespace platform::fat
