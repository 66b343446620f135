/*
 * Deletes a file in a fixed order: compare its entry set with the listing, check the slots and set
 * the dirty mark, mark the slots free, then free the clusters. The entries go first so that they
 * no longer name the clusters when those are given up. Reads and writes pass through the volume's
 * held writes, so a set deleted but not yet flushed no longer matches its listing, and a second
 * delete gets NotFound.
 */
#include "platform/exfatwrite/deletion.h"

#include <cstring>

namespace platform::exfat {
namespace {

// The entries of the set on the device are still the bytes the listing read.
Result<void, FileError> StillInPlace(Volume& volume, const DirImage& folder, const Item& item) {
    if (item.firstSlot + item.slotCount > folder.slotCount()) return FileError::NotFound;
    uint8_t entry[kEntrySize];
    for (size_t k = 0; k < item.slotCount; ++k) {
        const size_t slot = item.firstSlot + k;
        ZLV_TRY(platform::ReadFully(volume.source(), folder.SlotOffset(slot), entry, sizeof entry));
        if (std::memcmp(entry, folder.bytes.data() + slot * kEntrySize, sizeof entry) != 0) {
            return FileError::NotFound;
        }
    }
    return {};
}

// Goes through the whole set before any of it is written, so a set with just one slot among the
// FAT and the bitmap is refused unmarked.
Result<void, FileError> CheckSlots(Volume& volume, const DirImage& folder, const Item& item) {
    for (size_t k = 0; k < item.slotCount; ++k) {
        const uint64_t at = folder.SlotOffset(item.firstSlot + k);
        ZLV_TRY(volume.BeginChange(at, at + kEntrySize));
    }
    return {};
}

Result<void, FileError> MarkSetFree(Volume& volume, const DirImage& folder, const Item& item) {
    for (size_t k = 0; k < item.slotCount; ++k) {
        const size_t slot = item.firstSlot + k;
        // Clearing only the in-use bit keeps the rest of the type: 0x85 becomes 0x05.
        const uint8_t type = folder.bytes[slot * kEntrySize] & static_cast<uint8_t>(~kInUse);
        ZLV_TRY(platform::WriteFully(volume.source(), folder.SlotOffset(slot), &type, 1));
    }
    return {};
}

// Clears the bits of one run in the bitmap: its bytes read once, written once.
Result<void, FileError> ClearBits(Volume& volume, const ClusterRun& run) {
    // Bit 0 stands for cluster 2. A run of 10 from cluster 12 is bits 10 to 19, in bytes 1 and 2:
    // bits 2 to 7 of the first and 0 to 3 of the second are cleared, and their neighbours keep
    // their values.
    const uint64_t firstBit = run.first - 2, endBit = firstBit + run.count;
    const uint64_t firstByte = firstBit / 8, endByte = (endBit + 7) / 8;
    if (endByte > volume.bitmapBytes()) return FileError::Damaged;
    std::vector<uint8_t> bytes(static_cast<size_t>(endByte - firstByte));
    BlockSource& source = volume.source();
    const uint64_t at = volume.bitmapOffset() + firstByte;
    ZLV_TRY(platform::ReadFully(source, at, bytes.data(), bytes.size()));
    for (uint64_t bit = firstBit; bit < endBit; ++bit) {
        bytes[static_cast<size_t>(bit / 8 - firstByte)] &= static_cast<uint8_t>(~(1u << (bit % 8)));
    }
    ZLV_TRY(platform::WriteFully(source, at, bytes.data(), bytes.size()));
    return {};
}

Result<void, FileError> FreeClusters(Volume& volume, const Item& item) {
    // The runs are collected before any FAT entry is cleared, as those entries are the links of
    // the chain.
    auto chain = ZLV_TRY(ClustersOf(volume.fat(), volume.layout(), item.data));
    for (const ClusterRun& run : chain.runs) {
        ZLV_TRY(ClearBits(volume, run));
        // Without a FAT chain the file's FAT entries carry no meaning, so only the bitmap changes.
        if (item.data.noFatChain) continue;
        for (uint32_t i = 0; i < run.count; ++i) {
            ZLV_TRY(volume.fat().Set(run.first + i, kFatFree));
        }
    }
    return {};
}

}  // namespace

Result<void, FileError> DeleteItem(Volume& volume, const DirImage& folder, const Item& item) {
    if (item.isDirectory()) return FileError::NotFound;
    if (item.attributes & fat::kReadOnly) return FileError::ReadOnly;
    ZLV_TRY(StillInPlace(volume, folder, item));
    ZLV_TRY(CheckSlots(volume, folder, item));
    ZLV_TRY(MarkSetFree(volume, folder, item));
    return FreeClusters(volume, item);
}

}  // namespace platform::exfat
