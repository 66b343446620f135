#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fat/records.h"

// The exFAT on-disk records, each declared once. Fields are byte arrays read
// and written through the explicit little-endian helpers, as the FAT records are.
namespace platform::exfat {

using fat::Load16;
using fat::Load32;
using fat::Store16;
using fat::Store32;
inline uint64_t Load64(const uint8_t* p) {
    return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
}

struct BootSector {
    uint8_t jump[3];
    uint8_t fileSystemName[8];  // "EXFAT   "
    uint8_t mustBeZero[53];
    uint8_t partitionOffset[8];
    uint8_t volumeLength[8];  // in sectors
    uint8_t fatOffset[4];     // in sectors
    uint8_t fatLength[4];
    uint8_t clusterHeapOffset[4];
    uint8_t clusterCount[4];
    uint8_t rootCluster[4];
    uint8_t volumeSerialNumber[4];
    uint8_t fileSystemRevision[2];
    uint8_t volumeFlags[2];  // left out of the boot checksum, so it changes alone
    uint8_t bytesPerSectorShift;
    uint8_t sectorsPerClusterShift;
    uint8_t numberOfFats;
    uint8_t driveSelect;
    uint8_t percentInUse;  // left out of the boot checksum too
    uint8_t reserved[7];
    uint8_t bootCode[390];
    uint8_t signature[2];  // 0x55 0xAA
};
static_assert(sizeof(BootSector) == 512);
static_assert(offsetof(BootSector, partitionOffset) == 64);
static_assert(offsetof(BootSector, volumeSerialNumber) == 100);
static_assert(offsetof(BootSector, volumeFlags) == 106);
static_assert(offsetof(BootSector, percentInUse) == 112);
static_assert(offsetof(BootSector, signature) == 510);

constexpr char kFileSystemName[] = "EXFAT   ";
constexpr uint16_t kFlagActiveFat = 0x0001;
constexpr uint16_t kFlagVolumeDirty = 0x0002;
// The boot region: boot sector, eight extended boot sectors, OEM parameters,
// a reserved sector, then the checksum sector; the backup region follows it.
constexpr uint32_t kBootRegionSectors = 12;
constexpr uint32_t kChecksummedSectors = 11;

// FAT entries.
constexpr uint32_t kFatBad = 0xFFFFFFF7;
constexpr uint32_t kFatEnd = 0xFFFFFFFF;
constexpr uint32_t kFatFree = 0;

// A directory entry's type byte: in use, category, importance and code.
constexpr uint8_t kEntryEnd = 0x00;  // this and every later entry are unused
constexpr uint8_t kInUse = 0x80;
constexpr uint8_t kTypeBitmap = 0x81;
constexpr uint8_t kTypeUpcase = 0x82;
constexpr uint8_t kTypeLabel = 0x83;
constexpr uint8_t kTypeFile = 0x85;
constexpr uint8_t kTypeStream = 0xC0;
constexpr uint8_t kTypeName = 0xC1;
constexpr uint8_t kSecondary = 0x40;  // category: part of the set before it
constexpr uint8_t kBenign = 0x20;     // importance: may be passed over when unknown

struct GenericEntry {
    uint8_t type;
    uint8_t data[31];
};
static_assert(sizeof(GenericEntry) == 32);

struct FileEntry {
    uint8_t type;  // kTypeFile
    uint8_t secondaryCount;
    uint8_t setChecksum[2];
    uint8_t attributes[2];  // the FAT attribute bits
    uint8_t reserved1[2];
    uint8_t createTime[4];
    uint8_t modifyTime[4];
    uint8_t accessTime[4];
    uint8_t create10ms;
    uint8_t modify10ms;
    uint8_t createUtcOffset;
    uint8_t modifyUtcOffset;
    uint8_t accessUtcOffset;
    uint8_t reserved2[7];
};
static_assert(sizeof(FileEntry) == 32);
static_assert(offsetof(FileEntry, setChecksum) == 2);
static_assert(offsetof(FileEntry, modify10ms) == 21);

constexpr uint8_t kNoFatChain = 0x02;  // stream flags: the data's clusters are contiguous

struct StreamEntry {
    uint8_t type;  // kTypeStream
    uint8_t flags;
    uint8_t reserved1;
    uint8_t nameLength;  // UTF-16 units
    uint8_t nameHash[2];
    uint8_t reserved2[2];
    uint8_t validDataLength[8];
    uint8_t reserved3[4];
    uint8_t firstCluster[4];
    uint8_t dataLength[8];
};
static_assert(sizeof(StreamEntry) == 32);
static_assert(offsetof(StreamEntry, firstCluster) == 20);

constexpr size_t kNameUnitsPerEntry = 15;
struct NameEntry {
    uint8_t type;  // kTypeName
    uint8_t flags;
    uint8_t name[30];
};
static_assert(sizeof(NameEntry) == 32);

constexpr size_t kLabelMaxUnits = 11;
struct LabelEntry {
    uint8_t type;  // kTypeLabel, or without kInUse where the label was removed
    uint8_t characterCount;
    uint8_t label[22];
    uint8_t reserved[8];
};
static_assert(sizeof(LabelEntry) == 32);

struct BitmapEntry {
    uint8_t type;   // kTypeBitmap
    uint8_t flags;  // bit 0: the bitmap of the second FAT
    uint8_t reserved[18];
    uint8_t firstCluster[4];
    uint8_t dataLength[8];
};
static_assert(sizeof(BitmapEntry) == 32);

constexpr size_t kEntrySize = 32;
// How much of a directory is read: the format allows 256 MiB, but a walk
// holds each folder above it in memory, and a hostile card could make every
// one that big. 8 MiB holds 87,000 files of short names, four times the
// bound the FAT engine takes from Windows.
constexpr uint64_t kMaxDirectoryBytes = uint64_t{8} << 20;

}  // namespace platform::exfat
