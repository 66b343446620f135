#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fileattributes.h"

// The FAT on-disk records, each declared once. Every field is a byte array
// read and written through the explicit little-endian helpers below, so the
// records need no alignment and mean the same on any host.
namespace platform::fat {

inline uint16_t Load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// BS_DrvNum .. BS_FilSysType: the same tail after either BPB.
struct BootTail {
    uint8_t driveNumber;
    uint8_t reserved1;
    uint8_t bootSignature;  // which of the fields after it are present, below
    uint8_t volumeId[4];
    uint8_t volumeLabel[11];
    uint8_t fileSystemType[8];
};
static_assert(sizeof(BootTail) == 26);

constexpr uint8_t kBootSignatureFull = 0x29;    // serial, label and type name follow
constexpr uint8_t kBootSignatureSerial = 0x28;  // only the serial follows
inline bool HasVolumeId(const BootTail& t) {
    return t.bootSignature == kBootSignatureFull || t.bootSignature == kBootSignatureSerial;
}
inline bool HasBootLabel(const BootTail& t) {
    return t.bootSignature == kBootSignatureFull;
}

struct Fat32Extension {
    uint8_t fatSize32[4];
    uint8_t extFlags[2];
    uint8_t version[2];
    uint8_t rootCluster[4];
    uint8_t fsInfoSector[2];
    uint8_t backupBootSector[2];
    uint8_t reserved[12];
    BootTail tail;
};
static_assert(sizeof(Fat32Extension) == 54);

struct BootSector {
    uint8_t jump[3];
    uint8_t oemName[8];
    uint8_t bytesPerSector[2];
    uint8_t sectorsPerCluster;
    uint8_t reservedSectors[2];
    uint8_t fatCount;
    uint8_t rootEntryCount[2];
    uint8_t totalSectors16[2];
    uint8_t media;
    uint8_t fatSize16[2];
    uint8_t sectorsPerTrack[2];
    uint8_t headCount[2];
    uint8_t hiddenSectors[4];
    uint8_t totalSectors32[4];
    union {
        BootTail fat16;
        Fat32Extension fat32;
    } ext;
    uint8_t bootCode[420];
    uint8_t signature[2];  // 0x55 0xAA
};
static_assert(sizeof(BootSector) == 512);
static_assert(offsetof(BootSector, ext) == 36);
static_assert(offsetof(BootSector, signature) == 510);

struct DirEntry {
    uint8_t name[11];  // 8 + 3, space padded; name[0] has the markers below
    uint8_t attributes;
    uint8_t caseFlags;  // 0x08 base and 0x10 extension in lower case
    uint8_t createTenths;
    uint8_t createTime[2];
    uint8_t createDate[2];
    uint8_t accessDate[2];
    uint8_t clusterHigh[2];
    uint8_t writeTime[2];
    uint8_t writeDate[2];
    uint8_t clusterLow[2];
    uint8_t size[4];
};
static_assert(sizeof(DirEntry) == 32);

// FAT32's cluster numbers have 28 bits; the four above them are reserved.
constexpr uint32_t kClusterMask = 0x0FFFFFFF;
// The first cluster an entry names (the high half exists on FAT32 only).
inline uint32_t FirstClusterOf(const DirEntry& e, bool fat32) {
    const uint32_t high = fat32 ? Load16(e.clusterHigh) : 0;
    return (high << 16 | Load16(e.clusterLow)) & kClusterMask;
}

constexpr uint8_t kEntryEnd = 0x00;      // this and every later slot are free
constexpr uint8_t kEntryDeleted = 0xE5;  // a free slot
constexpr uint8_t kEntryKanjiE5 = 0x05;  // stands for a first name byte 0xE5
// A name's first byte as stored, and back: 0xE5 (a lead byte in code page
// 932) would mark the slot free.
inline uint8_t StoredFirstByte(uint8_t b) {
    return b == kEntryDeleted ? kEntryKanjiE5 : b;
}
inline uint8_t NameFirstByte(uint8_t stored) {
    return stored == kEntryKanjiE5 ? kEntryDeleted : stored;
}
constexpr uint8_t kCaseLowerBase = 0x08;
constexpr uint8_t kCaseLowerExt = 0x10;

struct LfnEntry {
    uint8_t order;  // 1-based sequence number; 0x40 marks the last (first stored)
    uint8_t name1[10];
    uint8_t attributes;  // kLongName
    uint8_t type;
    uint8_t checksum;  // of the short name it belongs to
    uint8_t name2[12];
    uint8_t clusterLow[2];
    uint8_t name3[4];
};
static_assert(sizeof(LfnEntry) == 32);

constexpr uint8_t kLfnLast = 0x40;
constexpr uint8_t kLfnOrderMask = 0x1F;
constexpr int kLfnCharsPerEntry = 13;

struct FsInfo {
    uint8_t leadSignature[4];
    uint8_t reserved1[480];
    uint8_t structSignature[4];
    uint8_t freeCount[4];
    uint8_t nextFree[4];
    uint8_t reserved2[12];
    uint8_t trailSignature[4];
};
static_assert(sizeof(FsInfo) == 512);
static_assert(offsetof(FsInfo, freeCount) == 488);

constexpr uint32_t kFsInfoLead = 0x41615252;
constexpr uint32_t kFsInfoStruct = 0x61417272;
constexpr uint32_t kFsInfoTrail = 0xAA550000;
constexpr uint32_t kFsInfoUnknown = 0xFFFFFFFF;

constexpr size_t kDirEntrySize = sizeof(DirEntry);
// Windows' limit on one directory: 65536 entries.
constexpr uint64_t kMaxDirectoryBytes = 65536 * kDirEntrySize;

}  // namespace platform::fat
