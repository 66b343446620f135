#include "platform/fat/chainwalk.h"

namespace platform::fat {

bool SeenClusters::Contains(const Chain& chain, uint32_t c) const {
    if (!m_bits.empty()) return m_bits[c - 2];
    for (const ClusterRun& r : chain.runs) {
        if (c >= r.first && c - r.first < r.count) return true;
    }
    return false;
}

void SeenClusters::Add(const Chain& chain, uint32_t c) {
    if (m_bits.empty() && chain.runs.size() < kScanRuns) return;
    if (m_bits.empty()) {
        m_bits.resize(m_count);
        for (const ClusterRun& r : chain.runs) {
            for (uint32_t i = 0; i < r.count; ++i) m_bits[r.first + i - 2] = true;
        }
    }
    m_bits[c - 2] = true;
}

void AppendCluster(Chain& chain, uint32_t c) {
    if (!chain.runs.empty() && chain.runs.back().first + chain.runs.back().count == c) {
        ++chain.runs.back().count;
    } else {
        chain.runs.push_back({c, 1});
    }
    ++chain.clusters;
}

}  // namespace platform::fat
