/*
 * Deletes one file in three stages: its directory slots are marked, its clusters are set free in
 * the FAT, and the free-space record is adjusted by what was freed. Before the first write the
 * short entry is read again and compared with the item. An error ends the delete at that point,
 * and stages already done are not rolled back.
 */
#include "platform/fatwrite/deletion.h"

#include <algorithm>

#include "platform/fatwrite/fsinfo.h"

namespace platform::fat {
namespace {

// Covers `first` to `last` inclusive: a file with firstSlot 3 and shortSlot 5 has slots 3, 4 and 5
// marked. Only the first byte of each slot changes.
Result<void, FileError> MarkSlotsFree(FatVolume& volume, const DirImage& image, size_t first,
                                      size_t last) {
    for (size_t slot = first; slot <= last; ++slot) {
        ZLV_TRY(WriteFully(volume.source(), image.SlotOffset(slot), &kEntryDeleted, 1));
    }
    return {};
}

// The short entry on the device still names the file the item was read from.
Result<void, FileError> StillInPlace(FatVolume& volume, const DirImage& image,
                                     const DirItem& item) {
    // Checked before the slot is turned into an offset, as the item may not fit this image.
    if (item.shortSlot >= image.slotCount()) return FileError::NotFound;
    DirEntry e;
    ZLV_TRY(ReadFully(volume.source(), image.SlotOffset(item.shortSlot), &e, sizeof e));
    const uint32_t cluster = FirstClusterOf(e, volume.layout().type == FatType::Fat32);
    const bool same = e.name[0] != kEntryEnd && e.name[0] != kEntryDeleted &&
                      e.attributes == item.attributes && cluster == item.firstCluster &&
                      Load32(e.size) == item.size && Load16(e.writeDate) == item.writeDate &&
                      Load16(e.writeTime) == item.writeTime;
    if (!same) return FileError::NotFound;
    return {};
}

// Frees the chain as far as it is sound; returns the clusters freed and the lowest of them.
Result<std::pair<uint64_t, uint32_t>, FileError> FreeChain(FatVolume& volume, uint32_t first) {
    std::pair<uint64_t, uint32_t> freed{0, 0};
    // An empty file has no first cluster, so nothing is freed and the pair stays at zero.
    if (!volume.layout().IsCluster(first)) return freed;
    // No size limit is given, so clusters beyond the recorded size are freed too.
    auto chain = ZLV_TRY(volume.fat().Walk(first, UINT64_MAX));
    for (const ClusterRun& run : chain.runs) {
        for (uint32_t i = 0; i < run.count; ++i) {
            ZLV_TRY(volume.fat().Set(run.first + i, 0));
        }
        // 0 means no run seen yet. Clusters ascend within a run, so its first is its lowest: runs
        // starting at 50 and 20 give 20.
        freed.second = freed.second == 0 ? run.first : std::min(freed.second, run.first);
    }
    freed.first = chain.clusters;
    ZLV_TRY(volume.fat().Flush());
    return freed;
}

}  // namespace

Result<void, FileError> DeleteItem(FatVolume& volume, const DirImage& folder, const DirItem& item) {
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    if (item.attributes & kReadOnly) return FileError::ReadOnly;
    // Must come before the first write: the slot numbers date from when the folder was read and
    // could by now belong to another file.
    ZLV_TRY(StillInPlace(volume, folder, item));
    ZLV_TRY(MarkSlotsFree(volume, folder, item.firstSlot, item.shortSlot));
    auto freed = ZLV_TRY(FreeChain(volume, item.firstCluster));
    // The count is passed as positive because the free space grows.
    ZLV_TRY(AdjustFsInfo(volume, static_cast<int64_t>(freed.first), freed.second));
    return {};
}

}  // namespace platform::fat
