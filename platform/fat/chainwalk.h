#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat/fattable.h"

// What every walk along a chain of clusters needs, whichever FAT holds it.
namespace platform::fat {

// Clusters already on the chain: a scan of the runs while the chain is short,
// a bit per cluster of the volume once it is long.
class SeenClusters {
  public:
    explicit SeenClusters(uint32_t clusterCount) : m_count(clusterCount) {}
    bool Contains(const Chain& chain, uint32_t c) const;
    void Add(const Chain& chain, uint32_t c);

  private:
    static constexpr size_t kScanRuns = 32;
    uint32_t m_count;
    std::vector<bool> m_bits;
};

// Adds the cluster to the chain's last run, or a run of its own.
void AppendCluster(Chain& chain, uint32_t c);

}  // namespace platform::fat
