#pragma once

#include <cstdint>
#include <vector>

#include "platform/blocksource.h"
#include "platform/drivefiles.h"
#include "platform/exfat/records.h"
#include "platform/result.h"

namespace platform::exfat {

using platform::BlockSource;

// Where everything of one exFAT volume lies, in bytes from the volume start,
// worked out once from a boot region whose checksum holds.
struct Layout {
    uint32_t bytesPerSector = 0;
    uint32_t clusterBytes = 0;
    uint32_t fatCount = 0;
    uint64_t fatOffset = 0;  // the active FAT
    uint64_t fatBytes = 0;
    uint64_t heapOffset = 0;    // cluster 2
    uint32_t clusterCount = 0;  // data clusters: numbers 2 .. clusterCount + 1
    uint32_t rootCluster = 0;
    uint32_t serial = 0;
    uint16_t volumeFlags = 0;
    bool activeSecond = false;  // the second FAT and bitmap are the live ones

    bool IsCluster(uint32_t c) const { return c >= 2 && c - 2 < clusterCount; }
    uint64_t ClusterOffset(uint32_t c) const {
        return heapOffset + static_cast<uint64_t>(c - 2) * clusterBytes;
    }
};

// The checksum of a boot region's first eleven sectors, the volume flags and
// the percentage in use left out.
uint32_t BootChecksum(const uint8_t* region, uint32_t bytesPerSector);

// Zeroes what of a boot sector changes with use alone (the volume flags,
// the percentage in use), so that it names the volume and its layout.
void ClearVolatileFields(uint8_t* bootSector);

// Reads the main boot region, checks its signature, its fields and its
// checksum sector, and derives the layout; anything wrong is NotFat.
Result<Layout, FileError> ReadLayout(BlockSource& source);

// The main boot region's bytes (kBootRegionSectors sectors).
Result<std::vector<uint8_t>, FileError> ReadBootRegion(BlockSource& source,
                                                       uint32_t bytesPerSector);

// Writes a new VolumeSerialNumber into the main boot region with its checksum
// sector recomputed, then the backup region the same; each region goes out
// in one transfer and is flushed before the next.
Result<void, FileError> WriteSerial(BlockSource& source, const Layout& layout, uint32_t serial);

// Sets the volume-dirty flag in the main boot sector (outside the checksum),
// or puts the flags back as they were at mount, and flushes the device.
Result<void, FileError> SetDirty(BlockSource& source, const Layout& layout, bool dirty);

}  // namespace platform::exfat
