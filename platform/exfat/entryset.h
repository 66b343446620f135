#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/exfat/fattable.h"
#include "platform/exfat/records.h"
#include "platform/fat/dirimage.h"

namespace platform::exfat {

using fat::DirImage;

// One file or folder: a file entry set whose checksum holds.
struct Item {
    std::string name;   // UTF-8
    bool safe = false;  // the name may be reported and used on the host
    uint16_t attributes = 0;
    Allocation data;
    uint64_t validLength = 0;  // bytes past it read as zeros
    uint32_t modifyStamp = 0;  // FAT date in the high half, FAT time in the low
    uint8_t modify10ms = 0;
    uint8_t modifyUtcOffset = 0;
    size_t firstSlot = 0;  // the file entry; its secondaries follow
    size_t slotCount = 0;

    bool isDirectory() const { return attributes & fat::kDirectory; }
};

struct LabelSlot {
    size_t slot = 0;
    std::u16string text;
};

// The root's allocation bitmap entry.
struct BitmapSlot {
    bool second = false;  // the second FAT's bitmap
    Allocation data;
};

struct Listing {
    DirImage image;
    std::vector<Item> items;
    std::optional<LabelSlot> label;   // the first label entry in use
    std::vector<BitmapSlot> bitmaps;  // root only
    std::optional<size_t> freeSlot;   // the first entry not in use
    size_t damagedSets = 0;           // file entries passed over: their set did not hold
};

// The checksum of an entry set, its own checksum field left out.
uint16_t SetChecksum(const uint8_t* set, size_t entries);

// Decodes every entry up to the end mark. A file entry whose set is cut off,
// misses its stream or names, or fails its checksum is passed over, and so
// are secondaries that belong to no set.
Listing ParseDirectory(DirImage image);

// Reads a directory's clusters, at most kMaxDirectoryBytes; a damaged chain
// yields the entries before the damage.
Result<DirImage, FileError> ReadDirImage(BlockSource& source, FatTable& fat, const Layout& layout,
                                         const Allocation& dir);

}  // namespace platform::exfat
