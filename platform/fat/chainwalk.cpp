/*
 * Follows a chain of clusters and returns it as runs of neighbouring clusters, together with the
 * reason it ended. WalkChain asks its step callback for each next cluster, and SeenClusters tells
 * whether that cluster was met before. The order in the loop matters: look for c first, then Add
 * it, then append it, or each cluster would look like a loop.
 */
#include "platform/fat/chainwalk.h"

#include <tuple>

namespace platform::fat {

bool SeenClusters::Contains(const Chain& chain, uint32_t c) const {
    if (!m_bits.empty()) return m_bits[c - 2];
    for (const ClusterRun& r : chain.runs) {
        // Subtracting first keeps the test free of overflow, which r.first + r.count could hit.
        if (c >= r.first && c - r.first < r.count) return true;
    }
    return false;
}

void SeenClusters::Add(const Chain& chain, uint32_t c) {
    // Up to this many runs a scan is cheap, so no memory is spent on bits for the whole volume.
    if (m_bits.empty() && chain.runs.size() < kScanRuns) return;
    if (m_bits.empty()) {
        m_bits.resize(m_count);
        for (const ClusterRun& r : chain.runs) {
            for (uint32_t i = 0; i < r.count; ++i) m_bits[r.first + i - 2] = true;
        }
    }
    m_bits[c - 2] = true;
}

namespace {

void AppendCluster(Chain& chain, uint32_t c) {
    // With a last run of {5, 3}, cluster 8 makes it {5, 4}, while cluster 12 starts {12, 1}.
    if (!chain.runs.empty() && chain.runs.back().first + chain.runs.back().count == c) {
        ++chain.runs.back().count;
    } else {
        chain.runs.push_back({c, 1});
    }
    ++chain.clusters;
}

}  // namespace

Result<Chain, FileError> WalkChain(uint32_t start, uint64_t limit, uint32_t clusterCount,
                                   const ChainStep& step) {
    Chain chain;
    SeenClusters seen(clusterCount);
    uint32_t c = start;
    const bool inRange = c >= 2 && c - 2 < clusterCount;
    // Limit doubles as "still going". A start out of range gives an empty chain, and step is not
    // called.
    chain.end = inRange ? ChainEnd::Limit : ChainEnd::OutOfRange;
    while (chain.end == ChainEnd::Limit && chain.clusters < limit) {
        if (seen.Contains(chain, c)) {
            chain.end = ChainEnd::Loop;
            break;
        }
        seen.Add(chain, c);
        AppendCluster(chain, c);
        auto next = step(c);
        if (!next) return next.error();
        // Step must pair Limit with a cluster in range, since the bits are indexed by c - 2
        // without a check.
        std::tie(c, chain.end) = *next;
    }
    return chain;
}

}  // namespace platform::fat
