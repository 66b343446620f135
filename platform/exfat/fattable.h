#pragma once

#include <cstdint>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/exfat/layout.h"
#include "platform/fat/fattable.h"
#include "platform/result.h"

namespace platform::exfat {

using fat::Chain;
using fat::ChainEnd;
using fat::ClusterRun;

// The active FAT, read through one window of entries. Set writes through the
// block source (which gathers the writes per sector) and keeps the window.
class FatTable {
  public:
    FatTable(BlockSource& source, const Layout& layout) : m_source(source), m_layout(layout) {}
    FatTable(const FatTable&) = delete;
    FatTable& operator=(const FatTable&) = delete;

    Result<uint32_t, FileError> Get(uint32_t cluster);
    Result<void, FileError> Set(uint32_t cluster, uint32_t value);

    // Follows the chain from start for at most limit clusters; never more than
    // the volume has, so loops and wild numbers end it.
    Result<Chain, FileError> Walk(uint32_t start, uint64_t limit);
    // The clusters of a contiguous (NoFatChain) allocation, cut where they
    // would leave the heap.
    Chain Contiguous(uint32_t start, uint64_t clusters) const;

  private:
    static constexpr uint32_t kWindowEntries = 16384;
    Result<void, FileError> Load(uint32_t cluster);
    ChainEnd Classify(uint32_t next) const;

    BlockSource& m_source;
    const Layout& m_layout;
    uint32_t m_first = 0;  // the first entry in the window
    std::vector<uint8_t> m_window;
};

// The clusters of a file or folder's data: contiguous or along the FAT.
struct Allocation {
    uint32_t firstCluster = 0;
    uint64_t dataLength = 0;
    bool noFatChain = false;
};
Result<Chain, FileError> ClustersOf(FatTable& fat, const Layout& layout, const Allocation& a);

}  // namespace platform::exfat
