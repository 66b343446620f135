/*
 * Records which clusters earlier items took and which owner took them, so that two items meeting
 * in one cluster are both marked as shared. Claim marks clusters in a bitmap and stores each
 * stretch taken as a run. On a collision NoteOwnerOf searches those runs for the earlier owner.
 * The runs do not overlap, because a cluster is taken once, and its binary search relies on that.
 */
#include "platform/fat/clusterclaims.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace platform::fat {

Result<uint64_t, FileError> ClusterClaims::Claim(FatVolume& volume, const DirItem& item,
                                                 uint64_t owner) {
    if (item.size == 0) return uint64_t{0};
    const Layout& l = volume.layout();
    if (m_claimed.empty()) m_claimed.assign(size_t{l.clusterCount} + 2, false);
    // Rounds up in 64 bits, as a size near 4 GiB would wrap in 32: 10000 bytes in clusters of 4096
    // need 3.
    const uint64_t needed = (uint64_t{item.size} + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = ZLV_TRY(volume.fat().Walk(item.firstCluster, needed));
    uint64_t clusters = 0;
    for (const ClusterRun& run : chain.runs) {
        uint32_t taken = 0;
        for (; taken < run.count; ++taken) {
            const uint32_t c = run.first + taken;
            if (c >= m_claimed.size() || m_claimed[c]) break;
            m_claimed[c] = true;
        }
        // A run cut short is stored with only the part taken, which keeps the stored runs
        // disjoint.
        if (taken > 0) m_runs.push_back(Run{run.first, taken, owner});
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
    auto byFirst = [](const Run& a, const Run& b) { return a.first < b.first; };
    // Runs are appended unsorted and merged in only when the tail has grown, so a collision seldom
    // pays for a sort.
    if (m_runs.size() - m_sorted > kUnsortedRuns) {
        const auto tail = m_runs.begin() + static_cast<std::ptrdiff_t>(m_sorted);
        std::sort(tail, m_runs.end(), byFirst);
        std::inplace_merge(m_runs.begin(), tail, m_runs.end(), byFirst);
        m_sorted = m_runs.size();
    }
    // A cluster below r.first wraps to a huge number and fails the test too.
    auto holds = [cluster](const Run& r) { return cluster - r.first < r.count; };
    const auto sorted = m_runs.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    auto it = std::upper_bound(m_runs.begin(), sorted, cluster,
                               [](uint32_t c, const Run& r) { return c < r.first; });
    // Of the sorted runs only the last one starting at or before the cluster can hold it;
    // otherwise the tail is scanned.
    if (it == m_runs.begin() || !holds(*std::prev(it))) {
        it = std::find_if(sorted, m_runs.end(), holds);
        if (it == m_runs.end()) return;
    } else {
        --it;
    }
    m_shared.insert(it->owner);
}

}  // namespace platform::fat
