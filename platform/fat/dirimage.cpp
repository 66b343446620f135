/*
 * Loads a directory into one buffer and keeps the place of each cluster on the volume, so that a
 * slot found in memory can be written back where it lies. ReadDirImage handles the fixed root as
 * one stretch and other directories through their cluster chain. SlotOffset then turns a slot
 * index into a volume offset.
 */
#include "platform/fat/dirimage.h"

#include <algorithm>

namespace platform::fat {
namespace {

// Reads the clusters of the runs into one buffer, in big transfers.
Result<void, FileError> ReadRuns(BlockSource& source, const Layout& layout,
                                 const std::vector<ClusterRun>& runs, uint8_t* out) {
    for (const ClusterRun& run : runs) {
        size_t len = static_cast<size_t>(run.count) * layout.clusterBytes;
        // One read for each run; out must have room for all the runs together.
        ZLV_TRY(ReadFully(source, layout.ClusterOffset(run.first), out, len));
        out += len;
    }
    return {};
}

}  // namespace

uint64_t DirImage::SlotOffset(size_t slot) const {
    uint64_t at = static_cast<uint64_t>(slot) * kDirEntrySize;
    if (clusterOffsets.empty()) return fixedOffset + at;
    // With clusters of 4096 bytes, slot 130 is at byte 4160, which is 64 bytes into the second
    // cluster. The slot must be below slotCount().
    return clusterOffsets[at / clusterBytes] + at % clusterBytes;
}

Result<DirImage, FileError> ReadDirImage(BlockSource& source, FatTable& fat, const Layout& layout,
                                         DirRef dir) {
    DirImage image;
    image.clusterBytes = layout.clusterBytes;
    if (dir.cluster == 0 && layout.type != FatType::Fat32) {
        image.fixedOffset = layout.rootOffset;
        image.bytes.resize(static_cast<size_t>(layout.rootBytes));
        ZLV_TRY(ReadFully(source, layout.rootOffset, image.bytes.data(), image.bytes.size()));
        return image;
    }
    // At least one cluster is read, even where a single one exceeds the maximum.
    uint64_t limit = std::max<uint64_t>(1, kMaxDirectoryBytes / layout.clusterBytes);
    auto chain = ZLV_TRY(fat.Walk(dir.cluster, limit));
    if (chain.clusters == 0) return FileError::Damaged;
    image.bytes.resize(static_cast<size_t>(chain.clusters * layout.clusterBytes));
    for (const ClusterRun& run : chain.runs) {
        for (uint32_t i = 0; i < run.count; ++i) {
            // Offsets are kept by cluster, not by run, so that SlotOffset can index them directly.
            image.clusterOffsets.push_back(layout.ClusterOffset(run.first + i));
        }
    }
    ZLV_TRY(ReadRuns(source, layout, chain.runs, image.bytes.data()));
    return image;
}

}  // namespace platform::fat
