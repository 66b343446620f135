#include "platform/exfat/entryset.h"

#include <algorithm>

#include "platform/fatdir/names.h"
#include "platform/text/utf16.h"

namespace platform::exfat {
namespace {

constexpr size_t kMaxNameUnits = 255;

const uint8_t* SlotAt(const DirImage& image, size_t slot) {
    return image.bytes.data() + slot * kEntrySize;
}

// The name of a set, unsafe where a unit is NUL (a name cut short there
// would be another name) or the host rules refuse it.
void TakeName(Item& item, const std::u16string& units) {
    item.name = Utf16ToUtf8(units);
    item.safe =
        std::find(units.begin(), units.end(), u'\0') == units.end() && fat::IsSafeName(item.name);
}

// The set starting at `slot`, or none when it does not hold together.
std::optional<Item> ParseSet(const DirImage& image, size_t slot) {
    const auto& file = *reinterpret_cast<const FileEntry*>(SlotAt(image, slot));
    const size_t entries = size_t{file.secondaryCount} + 1;
    if (file.secondaryCount < 2 || slot + entries > image.slotCount()) return std::nullopt;
    if (SetChecksum(SlotAt(image, slot), entries) != Load16(file.setChecksum)) return std::nullopt;
    for (size_t k = 1; k < entries; ++k) {
        if ((SlotAt(image, slot + k)[0] & (kInUse | kSecondary)) != (kInUse | kSecondary)) {
            return std::nullopt;
        }
    }
    const auto& stream = *reinterpret_cast<const StreamEntry*>(SlotAt(image, slot + 1));
    const size_t units = stream.nameLength;
    const size_t nameEntries = (units + kNameUnitsPerEntry - 1) / kNameUnitsPerEntry;
    if (stream.type != kTypeStream || units == 0 || units > kMaxNameUnits ||
        nameEntries + 1 > file.secondaryCount) {
        return std::nullopt;
    }
    std::u16string name;
    for (size_t k = 0; k < nameEntries; ++k) {
        const auto& part = *reinterpret_cast<const NameEntry*>(SlotAt(image, slot + 2 + k));
        if (part.type != kTypeName) return std::nullopt;
        for (size_t u = 0; u < kNameUnitsPerEntry && name.size() < units; ++u) {
            name += static_cast<char16_t>(Load16(part.name + 2 * u));
        }
    }
    Item item;
    TakeName(item, name);
    item.attributes = Load16(file.attributes);
    item.data = Allocation{Load32(stream.firstCluster), Load64(stream.dataLength),
                           (stream.flags & kNoFatChain) != 0};
    item.validLength = std::min(Load64(stream.validDataLength), item.data.dataLength);
    item.modifyStamp = Load32(file.modifyTime);
    item.modify10ms = file.modify10ms;
    item.modifyUtcOffset = file.modifyUtcOffset;
    item.firstSlot = slot;
    item.slotCount = entries;
    return item;
}

void ParsePrimary(Listing& out, size_t& slot) {
    const uint8_t* p = SlotAt(out.image, slot);
    switch (p[0]) {
        case kTypeFile:
            if (auto item = ParseSet(out.image, slot)) {
                slot += item->slotCount - 1;
                out.items.push_back(std::move(*item));
            } else {
                ++out.damagedSets;
            }
            break;
        case kTypeLabel:
            if (!out.label) {
                const auto& e = *reinterpret_cast<const LabelEntry*>(p);
                std::u16string text;
                for (size_t u = 0; u < std::min<size_t>(e.characterCount, kLabelMaxUnits); ++u) {
                    text += static_cast<char16_t>(Load16(e.label + 2 * u));
                }
                out.label = LabelSlot{slot, text};
            }
            break;
        case kTypeBitmap: {
            const auto& e = *reinterpret_cast<const BitmapEntry*>(p);
            out.bitmaps.push_back(
                BitmapSlot{(e.flags & 1) != 0,
                           Allocation{Load32(e.firstCluster), Load64(e.dataLength), false}});
            break;
        }
        default:
            break;  // secondaries without a set, and primaries read nothing from
    }
}

}  // namespace

uint16_t SetChecksum(const uint8_t* set, size_t entries) {
    uint16_t sum = 0;
    for (size_t i = 0; i < entries * kEntrySize; ++i) {
        if (i == offsetof(FileEntry, setChecksum) || i == offsetof(FileEntry, setChecksum) + 1) {
            continue;
        }
        sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
}

Listing ParseDirectory(DirImage image) {
    Listing out;
    out.image = std::move(image);
    for (size_t slot = 0; slot < out.image.slotCount(); ++slot) {
        const uint8_t type = SlotAt(out.image, slot)[0];
        if (!(type & kInUse)) {
            if (!out.freeSlot) out.freeSlot = slot;
            if (type == kEntryEnd) break;
            continue;
        }
        ParsePrimary(out, slot);
    }
    return out;
}

Result<DirImage, FileError> ReadDirImage(BlockSource& source, FatTable& fat, const Layout& layout,
                                         const Allocation& dir) {
    Allocation bounded = dir;
    bounded.dataLength = std::min(dir.dataLength, kMaxDirectoryBytes);
    auto chain = ZLV_TRY(ClustersOf(fat, layout, bounded));
    if (chain.clusters == 0) return FileError::Damaged;
    DirImage image;
    image.clusterBytes = layout.clusterBytes;
    image.bytes.resize(static_cast<size_t>(chain.clusters * layout.clusterBytes));
    uint8_t* out = image.bytes.data();
    for (const ClusterRun& run : chain.runs) {
        for (uint32_t i = 0; i < run.count; ++i) {
            image.clusterOffsets.push_back(layout.ClusterOffset(run.first + i));
        }
        const size_t len = size_t{run.count} * layout.clusterBytes;
        ZLV_TRY(platform::ReadFully(source, layout.ClusterOffset(run.first), out, len));
        out += len;
    }
    return image;
}

}  // namespace platform::exfat
