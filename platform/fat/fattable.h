#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/blocksource.h"
#include "platform/drivefiles.h"
#include "platform/fat/layout.h"
#include "platform/result.h"

namespace platform::fat {

// What differs between FAT12, FAT16 and FAT32, chosen once at mount.
struct FatOps {
    uint64_t (*entryOffset)(uint32_t cluster);  // byte offset of the entry in one FAT
    uint32_t width;                             // bytes read to get one entry
    uint32_t (*decode)(uint32_t raw, uint32_t cluster);
    // The raw bytes with the entry replaced; bits of neighbours and FAT32's top
    // four bits are kept.
    uint32_t (*encode)(uint32_t raw, uint32_t cluster, uint32_t value);
    uint32_t endOfChainMin;  // entries from here up end a chain
    uint32_t bad;
    uint32_t endOfChain;  // written to end a chain
};
const FatOps& OpsFor(FatType type);

struct ClusterRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

// How a walk along a chain stopped.
enum class ChainEnd {
    End,         // an end-of-chain mark
    Limit,       // the caller had enough clusters
    Free,        // a free entry inside the chain
    Bad,         // a bad-cluster mark
    OutOfRange,  // a number outside the data clusters
    Loop,        // a cluster seen before
};

struct Chain {
    std::vector<ClusterRun> runs;  // contiguous clusters coalesced
    uint64_t clusters = 0;
    ChainEnd end = ChainEnd::End;
    bool intact() const { return end == ChainEnd::End || end == ChainEnd::Limit; }
};

// The first FAT read through a small cache of windows; changes are written to
// every FAT copy when flushed.
class FatTable {
  public:
    FatTable(BlockSource& source, const Layout& layout);
    FatTable(const FatTable&) = delete;
    FatTable& operator=(const FatTable&) = delete;

    Result<uint32_t, FileError> Get(uint32_t cluster);
    Result<void, FileError> Set(uint32_t cluster, uint32_t value);
    Result<void, FileError> Flush();

    // Follows the chain from start for at most limit clusters; never more than
    // the volume has, so loops and wild numbers end it.
    Result<Chain, FileError> Walk(uint32_t start, uint64_t limit);
    // The first free cluster at or after `from`, wrapping round; 0 when full.
    Result<uint32_t, FileError> FindFree(uint32_t from);

    const FatOps& ops() const { return m_ops; }

  private:
    struct Window {
        uint64_t start = UINT64_MAX;  // byte offset inside the FAT
        std::vector<uint8_t> bytes;
        size_t dirtyLo = SIZE_MAX, dirtyHi = 0;
        uint64_t lastUse = 0;
    };
    static constexpr size_t kWindowBytes = size_t{16} * 1024;

    Result<Window*, FileError> WindowFor(uint64_t offset);
    Result<void, FileError> FlushWindow(Window& w);
    Result<uint32_t, FileError> LoadRaw(uint64_t offset, uint32_t width);
    Result<void, FileError> StoreRaw(uint64_t offset, uint32_t width, uint32_t raw);
    ChainEnd Classify(uint32_t next) const;

    BlockSource& m_source;
    const Layout& m_layout;
    const FatOps& m_ops;
    std::array<Window, 8> m_windows;
    uint64_t m_clock = 0;
};

}  // namespace platform::fat
