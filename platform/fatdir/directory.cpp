/*
 * Turns the raw slots of one directory into a listing in a single pass. Pieces of a long name
 * gather in a LongNameBuilder until the short entry behind them arrives; that entry becomes a
 * DirItem and takes the gathered name if its checksum matches. A deleted slot, a label or the end
 * mark in between drops what was gathered. The image moves into the listing with the items, whose
 * slot numbers index it.
 */
#include "platform/fatdir/directory.h"

#include <cstddef>
#include <cstring>

#include "platform/fatdir/longname.h"
#include "platform/fatdir/names.h"

namespace platform::fat {
namespace {

// Starts the item under its short name with both slots equal; AttachLongName may then replace the
// name, move firstSlot back and decide `safe`.
DirItem ItemOf(const DirEntry& e, FatType type, size_t slot, Cp932Decoder& decode) {
    DirItem item;
    RawName raw = RawNameOf(e);
    item.dot = IsDotEntry(raw);
    item.shortName = item.dot ? std::string(raw[1] == '.' ? ".." : ".")
                              : DecodeShortName(raw, e.caseFlags, decode);
    item.name = item.shortName;
    item.attributes = e.attributes;
    item.firstCluster = FirstClusterOf(e, type == FatType::Fat32);
    item.size = Load32(e.size);
    item.writeDate = Load16(e.writeDate);
    item.writeTime = Load16(e.writeTime);
    item.firstSlot = item.shortSlot = slot;
    return item;
}

// The long name is taken only for an ordinary entry; dot entries keep their own.
void AttachLongName(DirItem& item, LongNameBuilder& lfn, const RawName& raw) {
    size_t first = lfn.firstSlot();
    std::optional<std::string> longName = lfn.Take(ShortNameChecksum(raw));
    if (longName && !item.dot) {
        item.name = *longName;
        item.firstSlot = first;
    }
    // Both names must pass, because a lookup matches either of them.
    item.safe = item.dot || (IsSafeName(item.name) && IsSafeName(item.shortName));
}

bool IsLabel(const DirEntry& e) {
    // A long-name piece has the label bit set too, so the full long-name pattern has to be ruled
    // out first.
    return (e.attributes & kVolumeLabel) && (e.attributes & kLongName) != kLongName &&
           !(e.attributes & kDirectory);
}

// The short entries up to the end mark: a folder of 20,000 files is listed
// in one allocation, not in a vector that doubles as it grows.
size_t ShortEntries(const DirImage& image) {
    size_t entries = 0;
    for (size_t slot = 0; slot < image.slotCount(); ++slot) {
        const uint8_t* e = image.bytes.data() + slot * kDirEntrySize;
        if (e[0] == kEntryEnd) break;
        const uint8_t attributes = e[offsetof(DirEntry, attributes)];
        // Label entries are counted as well, so the reserve can exceed the items but never fall
        // short of them.
        if (e[0] != kEntryDeleted && (attributes & kLongName) != kLongName) ++entries;
    }
    return entries;
}

}  // namespace

DirListing ParseDirectory(DirImage image, FatType type, Cp932Decoder& decode) {
    DirListing out;
    LongNameBuilder lfn;
    size_t count = image.slotCount();
    out.items.reserve(ShortEntries(image));
    for (size_t slot = 0; slot < count; ++slot) {
        DirEntry e;
        std::memcpy(&e, image.bytes.data() + slot * kDirEntrySize, sizeof e);
        if (e.name[0] == kEntryEnd || e.name[0] == kEntryDeleted) {
            // Deleted slots and the end mark both count as free; a directory with neither leaves
            // freeSlot empty.
            if (!out.freeSlot) out.freeSlot = slot;
            lfn.Reset();
            if (e.name[0] == kEntryEnd) break;
            continue;
        }
        if ((e.attributes & kLongName) == kLongName) {
            LfnEntry l;
            std::memcpy(&l, &e, sizeof l);
            lfn.Add(l, slot);
            continue;
        }
        if (IsLabel(e)) {
            if (!out.label) out.label = VolumeLabelEntry{slot, RawNameOf(e)};
            lfn.Reset();
            continue;
        }
        DirItem item = ItemOf(e, type, slot, decode);
        AttachLongName(item, lfn, RawNameOf(e));
        out.items.push_back(std::move(item));
    }
    // Moved only now, since the loop copies its entries out of these bytes.
    out.image = std::move(image);
    return out;
}

}  // namespace platform::fat
