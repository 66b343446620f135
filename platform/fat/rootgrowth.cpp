/*
 * Adds one cluster to the end of a FAT32 root directory and returns the byte offset where it
 * starts. The last root cluster is found by walking the whole chain, a free one is sought after
 * it, and the FAT is changed only once the new cluster holds zeros.
 */
#include "platform/fat/rootgrowth.h"

#include <vector>

#include "platform/fat/fsinfo.h"

namespace platform::fat {
namespace {

Result<uint32_t, FileError> LastRootCluster(FatVolume& volume) {
    auto chain = volume.fat().Walk(volume.Root().cluster, UINT64_MAX);
    if (!chain) return chain.error();
    // Only a sound chain may be extended; anything else would link into damage.
    if (chain->end != ChainEnd::End || chain->runs.empty()) return FileError::Damaged;
    const ClusterRun& last = chain->runs.back();
    // A run is a stretch of consecutive clusters: first 10 and count 3 cover 10 to 12, so the last
    // is 10 + 3 - 1 = 12.
    return last.first + last.count - 1;
}

Result<bool, FileError> ZeroCluster(FatVolume& volume, uint32_t cluster) {
    std::vector<uint8_t> zeros(volume.layout().clusterBytes, 0);
    if (!WriteExact(volume.source(), volume.layout().ClusterOffset(cluster), zeros.data(),
                    zeros.size())) {
        return FileError::DeviceIo;
    }
    return true;
}

}  // namespace

Result<uint64_t, FileError> GrowRoot(FatVolume& volume, const DirImage& root) {
    const Layout& l = volume.layout();
    // On FAT12 and FAT16 the root is a fixed area outside the cluster heap, so it cannot grow.
    if (l.type != FatType::Fat32 || root.bytes.size() + l.clusterBytes > kMaxDirectoryBytes) {
        return FileError::VolumeFull;
    }
    auto last = LastRootCluster(volume);
    if (!last) return last.error();
    auto fresh = volume.fat().FindFree(*last + 1);
    if (!fresh) return fresh.error();
    if (*fresh == 0) return FileError::VolumeFull;
    // The new cluster is zeroed before it is linked, so the root never shows its old bytes.
    auto zeroed = ZeroCluster(volume, *fresh);
    if (!zeroed) return zeroed.error();
    FatTable& fat = volume.fat();
    // The new cluster is marked as the chain's end before the old end points to it, so the root
    // chain never leads into an entry still marked free.
    auto linked = fat.Set(*fresh, fat.ops().endOfChain);
    if (linked) linked = fat.Set(*last, *fresh);
    if (linked) linked = fat.Flush();
    if (linked) linked = AdjustFsInfo(volume, -1, 0, *fresh);
    if (!linked) return linked.error();
    return l.ClusterOffset(*fresh);
}

}  // namespace platform::fat
