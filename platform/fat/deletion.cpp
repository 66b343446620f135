/*
 * Deletes a file from a FAT volume by marking its directory slots, then clearing its FAT entries,
 * then adjusting FSInfo with what was gained. The refusals come before the first write, so a
 * refused file is left untouched. DeleteFile adds the device flush that DeleteFileUnflushed leaves
 * to its caller.
 */
#include "platform/fat/deletion.h"

#include <algorithm>

#include "platform/fat/fsinfo.h"

namespace platform::fat {
namespace {

Result<bool, FileError> MarkSlotsFree(FatVolume& volume, const DirImage& image, size_t first,
                                      size_t last) {
    for (size_t slot = first; slot <= last; ++slot) {
        // Each slot gets its own one-byte write, since neighbouring slots may lie in clusters far
        // apart. Slots 7 to 10 take four writes.
        if (!WriteExact(volume.source(), image.SlotOffset(slot), &kEntryDeleted, 1)) {
            return FileError::DeviceIo;
        }
    }
    return true;
}

// Frees the chain as far as it is sound; returns the clusters freed and the lowest of them.
Result<std::pair<uint64_t, uint32_t>, FileError> FreeChain(FatVolume& volume, uint32_t first) {
    std::pair<uint64_t, uint32_t> freed{0, 0};
    // A file without data has no cluster to free, which counts as success with nothing gained.
    if (!volume.layout().IsCluster(first)) return freed;
    // The whole chain is read before any entry is cleared, because clearing an entry erases the
    // link to the next cluster.
    auto chain = volume.fat().Walk(first, UINT64_MAX);
    if (!chain) return chain.error();
    for (const ClusterRun& run : chain->runs) {
        for (uint32_t i = 0; i < run.count; ++i) {
            auto set = volume.fat().Set(run.first + i, 0);
            if (!set) return set.error();
        }
        // 0 can stand for "none yet" as clusters start at 2. Runs {40, 3} and {12, 2} give 5 freed
        // and 12 as the lowest.
        freed.second = freed.second == 0 ? run.first : std::min(freed.second, run.first);
    }
    freed.first = chain->clusters;
    auto flushed = volume.fat().Flush();
    if (!flushed) return flushed.error();
    return freed;
}

}  // namespace

Result<bool, FileError> DeleteFileUnflushed(FatVolume& volume, const Located& file) {
    const DirItem& item = file.item();
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    if (item.attributes & kReadOnly) return FileError::ReadOnly;
    auto marked = MarkSlotsFree(volume, file.listing.image, item.firstSlot, item.shortSlot);
    if (!marked) return marked;
    auto freed = FreeChain(volume, item.firstCluster);
    if (!freed) return freed.error();
    return AdjustFsInfo(volume, static_cast<int64_t>(freed->first), freed->second);
}

Result<bool, FileError> DeleteFile(FatVolume& volume, const Located& file) {
    auto deleted = DeleteFileUnflushed(volume, file);
    if (!deleted) return deleted;
    return volume.source().Flush() ? Result<bool, FileError>(true) : FileError::DeviceIo;
}

}  // namespace platform::fat
