/*
 * Turns a boot sector into a Layout of byte offsets, or NotFat when its numbers do not fit
 * together. ParseBootSector adds up the reserved, FAT and root directory sectors to find where the
 * data starts, gets the cluster count from what remains, and the FAT type from that count. The
 * root cluster and label come last, because the type decides which member of the boot sector's
 * union applies.
 */
#include "platform/fat/layout.h"

#include <bit>

namespace platform::fat {
namespace {

// Bytes the FAT needs to describe `clusters` data clusters plus the two reserved entries.
uint64_t FatBytesNeeded(FatType type, uint64_t clusters) {
    uint64_t entries = clusters + 2;
    switch (type) {
        case FatType::Fat12:
            // Rounds up to hold a last half entry: 3 clusters make 5 entries, or 8 bytes.
            // ClustersFitting goes back the same way, rounding down: 8 bytes, 5 entries, 3
            // clusters.
            return (entries * 3 + 1) / 2;
        case FatType::Fat16:
            return entries * 2;
        case FatType::Fat32:
            return entries * 4;
    }
    return entries * 4;
}

// Largest cluster count a FAT of fatBytes can describe.
uint64_t ClustersFitting(FatType type, uint64_t fatBytes) {
    uint64_t entries = 0;
    switch (type) {
        case FatType::Fat12:
            entries = fatBytes * 2 / 3;
            break;
        case FatType::Fat16:
            entries = fatBytes / 2;
            break;
        case FatType::Fat32:
            entries = fatBytes / 4;
            break;
    }
    // The test also keeps the unsigned subtraction from wrapping on a tiny FAT.
    return entries > 2 ? entries - 2 : 0;
}

FatType TypeFor(uint64_t clusters) {
    // The count alone decides, not the type name in the boot tail: 4084 clusters are FAT12, 4085
    // are FAT16.
    if (clusters < 4085) return FatType::Fat12;
    if (clusters < 65525) return FatType::Fat16;
    return FatType::Fat32;
}

bool SaneBpb(const BootSector& b) {
    uint32_t bps = Load16(b.bytesPerSector);
    return (bps == 512 || bps == 1024 || bps == 2048 || bps == 4096) &&
           std::has_single_bit(static_cast<unsigned>(b.sectorsPerCluster)) &&
           Load16(b.reservedSectors) >= 1 && b.fatCount >= 1;
}

// FAT32 sectors in the reserved area (FSInfo, backup boot sector); 0 when absent or out of place.
uint64_t ReservedSectorOffset(uint32_t sector, const BootSector& b, uint32_t bps) {
    if (sector == 0 || sector >= Load16(b.reservedSectors)) return 0;
    return static_cast<uint64_t>(sector) * bps;
}

void FillFat32(Layout& l, const BootSector& b) {
    const Fat32Extension& x = b.ext.fat32;
    l.rootCluster = Load32(x.rootCluster) & kClusterMask;
    l.fsInfoOffset = ReservedSectorOffset(Load16(x.fsInfoSector), b, l.bytesPerSector);
    uint32_t backup = Load16(x.backupBootSector);
    // A backup that names the FSInfo sector is treated as absent, since a boot sector written
    // there would overwrite FSInfo.
    if (backup != Load16(x.fsInfoSector)) {
        l.backupBootOffset = ReservedSectorOffset(backup, b, l.bytesPerSector);
    }
    l.hasBootLabel = HasBootLabel(x.tail);
}

}  // namespace

BootTail& TailOf(BootSector& boot, FatType type) {
    // Refers into the caller's sector, so changes to the tail change boot.
    return type == FatType::Fat32 ? boot.ext.fat32.tail : boot.ext.fat16;
}

Result<Layout, FileError> ParseBootSector(const BootSector& b) {
    if (!SaneBpb(b)) return FileError::NotFat;
    Layout l;
    l.bytesPerSector = Load16(b.bytesPerSector);
    l.clusterBytes = l.bytesPerSector * b.sectorsPerCluster;
    l.fatCount = b.fatCount;
    uint64_t totalSectors =
        Load16(b.totalSectors16) ? Load16(b.totalSectors16) : Load32(b.totalSectors32);
    uint64_t fatSectors = Load16(b.fatSize16) ? Load16(b.fatSize16) : Load32(b.ext.fat32.fatSize32);
    uint64_t rootEntries = Load16(b.rootEntryCount);
    uint64_t rootSectors = (rootEntries * kDirEntrySize + l.bytesPerSector - 1) / l.bytesPerSector;
    uint64_t reserved = Load16(b.reservedSectors);
    uint64_t dataSector = reserved + l.fatCount * fatSectors + rootSectors;
    // Also keeps the subtraction below from wrapping.
    if (fatSectors == 0 || totalSectors <= dataSector) return FileError::NotFat;
    uint64_t clusters = (totalSectors - dataSector) / b.sectorsPerCluster;
    if (clusters == 0) return FileError::NotFat;
    // Taken before the count may be cut below: a short FAT loses clusters but keeps its entry
    // width.
    l.type = TypeFor(clusters);
    l.fatOffset = reserved * l.bytesPerSector;
    l.fatBytes = fatSectors * l.bytesPerSector;
    l.rootOffset = l.fatOffset + l.fatCount * l.fatBytes;
    l.rootBytes = rootEntries * kDirEntrySize;
    l.dataOffset = dataSector * l.bytesPerSector;
    // A FAT too short for its clusters: the clusters it cannot describe do not exist.
    if (FatBytesNeeded(l.type, clusters) > l.fatBytes) {
        clusters = ClustersFitting(l.type, l.fatBytes);
    }
    // The highest cluster number is the count plus 1, so this limit gives 0x0FFFFFF6, just below
    // the FAT32 bad-cluster mark.
    if (clusters == 0 || clusters > 0x0FFFFFF5) return FileError::NotFat;
    l.clusterCount = static_cast<uint32_t>(clusters);
    if (l.type == FatType::Fat32) {
        FillFat32(l, b);
        // Needs clusterCount, which IsCluster compares against, to be set already.
        if (!l.IsCluster(l.rootCluster)) return FileError::NotFat;
    } else {
        if (rootEntries == 0) return FileError::NotFat;
        l.hasBootLabel = HasBootLabel(b.ext.fat16);
    }
    return l;
}

}  // namespace platform::fat
