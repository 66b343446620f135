#include "platform/exfat/layout.h"

#include <cstring>

namespace platform::exfat {
namespace {

constexpr uint32_t kMinSectorShift = 9;
constexpr uint32_t kMaxSectorShift = 12;
constexpr uint32_t kMaxClusterShift = 25;  // 32 MiB, the format's largest cluster
constexpr uint32_t kMaxClusterCount = 0xFFFFFFF5;

bool Zero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

bool ChecksumHolds(const std::vector<uint8_t>& region, uint32_t bytesPerSector) {
    const uint32_t sum = BootChecksum(region.data(), bytesPerSector);
    const uint8_t* sector = region.data() + size_t{kChecksummedSectors} * bytesPerSector;
    for (uint32_t i = 0; i < bytesPerSector; i += 4) {
        if (Load32(sector + i) != sum) return false;
    }
    return true;
}

void StoreChecksum(std::vector<uint8_t>& region, uint32_t bytesPerSector) {
    const uint32_t sum = BootChecksum(region.data(), bytesPerSector);
    uint8_t* sector = region.data() + size_t{kChecksummedSectors} * bytesPerSector;
    for (uint32_t i = 0; i < bytesPerSector; i += 4) Store32(sector + i, sum);
}

Result<Layout, FileError> Derive(const BootSector& b, uint64_t sourceBytes) {
    const uint32_t sectorShift = b.bytesPerSectorShift;
    const uint32_t clusterShift = b.sectorsPerClusterShift;
    if (sectorShift + clusterShift > kMaxClusterShift) return FileError::NotFat;
    if (b.numberOfFats != 1 && b.numberOfFats != 2) return FileError::NotFat;
    Layout l;
    l.bytesPerSector = uint32_t{1} << sectorShift;
    l.clusterBytes = l.bytesPerSector << clusterShift;
    l.fatCount = b.numberOfFats;
    l.volumeFlags = Load16(b.volumeFlags);
    l.activeSecond = l.fatCount == 2 && (l.volumeFlags & kFlagActiveFat) != 0;
    const uint64_t sectors = Load64(b.volumeLength);
    const uint64_t fatSector = Load32(b.fatOffset), fatLength = Load32(b.fatLength);
    const uint64_t heapSector = Load32(b.clusterHeapOffset);
    l.clusterCount = Load32(b.clusterCount);
    l.rootCluster = Load32(b.rootCluster);
    l.serial = Load32(b.volumeSerialNumber);
    if (fatSector < 24 || fatLength == 0 || l.clusterCount == 0 ||
        l.clusterCount > kMaxClusterCount) {
        return FileError::NotFat;
    }
    // Every structure inside the volume, and the FAT big enough for the heap.
    if (fatSector + fatLength * l.fatCount > heapSector || heapSector > sectors ||
        (uint64_t{l.clusterCount} << clusterShift) > sectors - heapSector ||
        fatLength * l.bytesPerSector < (uint64_t{l.clusterCount} + 2) * 4) {
        return FileError::NotFat;
    }
    l.fatBytes = fatLength * l.bytesPerSector;
    l.fatOffset = fatSector * l.bytesPerSector + (l.activeSecond ? l.fatBytes : 0);
    l.heapOffset = heapSector * l.bytesPerSector;
    if (l.heapOffset > sourceBytes || !l.IsCluster(l.rootCluster)) return FileError::NotFat;
    return l;
}

}  // namespace

uint32_t BootChecksum(const uint8_t* region, uint32_t bytesPerSector) {
    uint32_t sum = 0;
    const size_t bytes = size_t{kChecksummedSectors} * bytesPerSector;
    for (size_t i = 0; i < bytes; ++i) {
        if (i == offsetof(BootSector, volumeFlags) || i == offsetof(BootSector, volumeFlags) + 1 ||
            i == offsetof(BootSector, percentInUse)) {
            continue;
        }
        sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + region[i];
    }
    return sum;
}

void ClearVolatileFields(uint8_t* bootSector) {
    std::memset(bootSector + offsetof(BootSector, volumeFlags), 0, 2);
    bootSector[offsetof(BootSector, percentInUse)] = 0;
}

Result<std::vector<uint8_t>, FileError> ReadBootRegion(BlockSource& source,
                                                       uint32_t bytesPerSector) {
    std::vector<uint8_t> region(size_t{kBootRegionSectors} * bytesPerSector);
    if (!ReadExact(source, 0, region.data(), region.size())) return FileError::NotFat;
    return region;
}

Result<Layout, FileError> ReadLayout(BlockSource& source) {
    BootSector b;
    if (!ReadExact(source, 0, &b, sizeof b)) return FileError::NotFat;
    if (std::memcmp(b.fileSystemName, kFileSystemName, sizeof b.fileSystemName) != 0 ||
        b.signature[0] != 0x55 || b.signature[1] != 0xAA ||
        !Zero(b.mustBeZero, sizeof b.mustBeZero) || b.bytesPerSectorShift < kMinSectorShift ||
        b.bytesPerSectorShift > kMaxSectorShift) {
        return FileError::NotFat;
    }
    const uint32_t bytesPerSector = uint32_t{1} << b.bytesPerSectorShift;
    auto region = ZLV_TRY(ReadBootRegion(source, bytesPerSector));
    if (!ChecksumHolds(region, bytesPerSector)) return FileError::NotFat;
    return Derive(b, source.size());
}

Result<void, FileError> WriteSerial(BlockSource& source, const Layout& layout, uint32_t serial) {
    auto region = ReadBootRegion(source, layout.bytesPerSector);
    if (!region) return FileError::DeviceIo;
    Store32(region->data() + offsetof(BootSector, volumeSerialNumber), serial);
    StoreChecksum(*region, layout.bytesPerSector);
    for (uint64_t at : {uint64_t{0}, region->size()}) {
        ZLV_TRY(platform::WriteFully(source, at, region->data(), region->size()));
        ZLV_TRY(platform::FlushFully(source));
    }
    return {};
}

Result<void, FileError> SetDirty(BlockSource& source, const Layout& layout, bool dirty) {
    // Cleared, the flags are as they were found: a volume dirty before stays so.
    const uint16_t flags =
        dirty ? static_cast<uint16_t>(layout.volumeFlags | kFlagVolumeDirty) : layout.volumeFlags;
    uint8_t bytes[2];
    Store16(bytes, flags);
    ZLV_TRY(platform::WriteFully(source, offsetof(BootSector, volumeFlags), bytes, sizeof bytes));
    ZLV_TRY(platform::FlushFully(source));
    return {};
}

}  // namespace platform::exfat
