#include "platform/fat/clusterclaims.h"

#include <algorithm>

namespace platform::fat {

Result<uint64_t, FileError> ClusterClaims::Claim(FatVolume& volume, const DirItem& item,
                                                 uint64_t owner) {
    if (item.size == 0) return uint64_t{0};
    const Layout& l = volume.layout();
    if (m_claimed.empty()) m_claimed.assign(size_t{l.clusterCount} + 2, false);
    const uint64_t needed = (uint64_t{item.size} + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = volume.fat().Walk(item.firstCluster, needed);
    if (!chain) return chain.error();
    uint64_t clusters = 0;
    for (const ClusterRun& run : chain->runs) {
        uint32_t taken = 0;
        for (; taken < run.count; ++taken) {
            const uint32_t c = run.first + taken;
            if (c >= m_claimed.size() || m_claimed[c]) break;
            m_claimed[c] = true;
        }
        if (taken > 0) m_runs[run.first] = Run{taken, owner};
        clusters += taken;
        if (taken < run.count) {
            NoteOwnerOf(run.first + taken);
            m_shared.insert(owner);
            return std::min<uint64_t>(item.size, clusters * l.clusterBytes);
        }
    }
    return uint64_t{item.size};
}

void ClusterClaims::NoteOwnerOf(uint32_t cluster) {
    auto it = m_runs.upper_bound(cluster);
    if (it == m_runs.begin()) return;
    --it;
    if (cluster - it->first < it->second.count) m_shared.insert(it->second.owner);
}

}  // namespace platform::fat
