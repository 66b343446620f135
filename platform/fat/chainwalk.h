#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/fattable.h"
#include "platform/result.h"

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

// The entry of a cluster and how it goes on: Limit where it names the next.
using ChainStep = std::function<Result<std::pair<uint32_t, ChainEnd>, FileError>(uint32_t)>;
// Follows the chain from start for at most limit clusters through `step`; a
// cluster met twice is a loop, so the walk always ends.
Result<Chain, FileError> WalkChain(uint32_t start, uint64_t limit, uint32_t clusterCount,
                                   const ChainStep& step);

}  // namespace platform::fat
