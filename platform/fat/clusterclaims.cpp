#include "platform/fat/clusterclaims.h"

#include <algorithm>

namespace platform::fat {

Result<uint64_t, FileError> ClusterClaims::Claim(FatVolume& volume, const DirItem& item) {
    if (item.size == 0) return uint64_t{0};
    const Layout& l = volume.layout();
    if (m_claimed.empty()) m_claimed.assign(size_t{l.clusterCount} + 2, false);
    const uint64_t needed = (uint64_t{item.size} + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = volume.fat().Walk(item.firstCluster, needed);
    if (!chain) return chain.error();
    uint64_t clusters = 0;
    for (const ClusterRun& run : chain->runs) {
        for (uint32_t c = run.first; c - run.first < run.count; ++c) {
            if (c >= m_claimed.size() || m_claimed[c]) {
                return std::min<uint64_t>(item.size, clusters * l.clusterBytes);
            }
            m_claimed[c] = true;
            ++clusters;
        }
    }
    return uint64_t{item.size};
}

}  // namespace platform::fat
