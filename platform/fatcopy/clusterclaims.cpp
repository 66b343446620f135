/*
 * Keeps a bitmap of claimed clusters and a list of runs with their owners. ClaimChain marks
 * clusters until it meets one already taken; then both the claiming owner and, through
 * NoteOwnerOf, the earlier one are put into m_shared. The bitmap answers whether a cluster is
 * taken, and the runs are searched only to learn by whom.
 */
#include "platform/fatcopy/clusterclaims.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace platform::fat {

Result<uint64_t, FileError> ClusterClaims::Claim(FatVolume& volume, const DirItem& item,
                                                 uint64_t owner) {
    if (item.size == 0) return uint64_t{0};
    const Layout& l = volume.layout();
    const uint64_t needed = (uint64_t{item.size} + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = ZLV_TRY(volume.fat().Walk(item.firstCluster, needed));
    // Cluster numbers start at 2, so the highest number plus one is the count plus 2.
    return ClaimChain(chain, item.size, l.clusterBytes, uint64_t{l.clusterCount} + 2, owner);
}

uint64_t ClusterClaims::ClaimChain(const Chain& chain, uint64_t size, uint32_t clusterBytes,
                                   uint64_t clusters, uint64_t owner) {
    if (size == 0) return 0;
    if (m_claimed.empty()) m_claimed.assign(static_cast<size_t>(clusters), false);
    uint64_t taken = 0;
    for (const ClusterRun& run : chain.runs) {
        uint32_t n = 0;
        for (; n < run.count; ++n) {
            const uint32_t c = run.first + n;
            if (c >= m_claimed.size() || m_claimed[c]) break;
            m_claimed[c] = true;
        }
        // Recorded before the search below, so that a chain looping back into itself finds its own
        // run.
        if (n > 0) m_runs.push_back(Run{run.first, n, owner});
        taken += n;
        if (n < run.count) {
            NoteOwnerOf(run.first + n);
            m_shared.insert(owner);
            // With 4096-byte clusters, a 10000-byte file stopped at its third cluster keeps 2 *
            // 4096 = 8192 bytes.
            return std::min<uint64_t>(size, taken * clusterBytes);
        }
    }
    return size;
}

void ClusterClaims::NoteOwnerOf(uint32_t cluster) {
    auto byFirst = [](const Run& a, const Run& b) { return a.first < b.first; };
    if (m_runs.size() - m_sorted > kUnsortedRuns) {
        const auto tail = m_runs.begin() + static_cast<std::ptrdiff_t>(m_sorted);
        std::sort(tail, m_runs.end(), byFirst);
        std::inplace_merge(m_runs.begin(), tail, m_runs.end(), byFirst);
        m_sorted = m_runs.size();
    }
    // The subtraction is unsigned: a cluster below r.first wraps to a huge value and fails the
    // test too.
    auto holds = [cluster](const Run& r) { return cluster - r.first < r.count; };
    const auto sorted = m_runs.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    // Runs do not overlap, so in the sorted part only the run just before the first one starting
    // past the cluster can hold it. The unsorted tail is scanned one by one.
    auto it = std::upper_bound(m_runs.begin(), sorted, cluster,
                               [](uint32_t c, const Run& r) { return c < r.first; });
    if (it == m_runs.begin() || !holds(*std::prev(it))) {
        it = std::find_if(sorted, m_runs.end(), holds);
        if (it == m_runs.end()) return;
    } else {
        --it;
    }
    m_shared.insert(it->owner);
}

}  // namespace platform::fat
