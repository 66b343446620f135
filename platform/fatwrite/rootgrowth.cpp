#include "platform/fatwrite/rootgrowth.h"

#include <vector>

#include "platform/fatwrite/fsinfo.h"

namespace platform::fat {
namespace {

Result<uint32_t, FileError> LastRootCluster(FatVolume& volume) {
    auto chain = ZLV_TRY(volume.fat().Walk(volume.Root().cluster, UINT64_MAX));
    // Only a sound chain may be extended; anything else would link into damage.
    if (chain.end != ChainEnd::End || chain.runs.empty()) return FileError::Damaged;
    const ClusterRun& last = chain.runs.back();
    return last.first + last.count - 1;
}

Result<void, FileError> ZeroCluster(FatVolume& volume, uint32_t cluster) {
    std::vector<uint8_t> zeros(volume.layout().clusterBytes, 0);
    ZLV_TRY(WriteFully(volume.source(), volume.layout().ClusterOffset(cluster), zeros.data(),
                       zeros.size()));
    return {};
}

}  // namespace

Result<uint64_t, FileError> GrowRoot(FatVolume& volume, const DirImage& root) {
    const Layout& l = volume.layout();
    if (l.type != FatType::Fat32 || root.bytes.size() + l.clusterBytes > kMaxDirectoryBytes) {
        return FileError::VolumeFull;
    }
    auto last = ZLV_TRY(LastRootCluster(volume));
    auto fresh = ZLV_TRY(volume.fat().FindFree(last + 1));
    if (fresh == 0) return FileError::VolumeFull;
    // The new cluster is zeroed before it is linked, so the root never shows its old bytes.
    ZLV_TRY(ZeroCluster(volume, fresh));
    FatTable& fat = volume.fat();
    ZLV_TRY(fat.Set(fresh, fat.ops().endOfChain));
    ZLV_TRY(fat.Set(last, fresh));
    ZLV_TRY(fat.Flush());
    ZLV_TRY(AdjustFsInfo(volume, -1, 0, fresh));
    return l.ClusterOffset(fresh);
}

}  // namespace platform::fat
