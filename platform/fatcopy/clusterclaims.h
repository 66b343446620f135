#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fatdir/directory.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// The data clusters one walk has copied, and which entry each came from. A
// chain that runs into them (entries cross-linked on a damaged card) is
// copied only up to there, so no card can make a walk copy more than the
// volume holds; the entry that was there first is marked shared too, since
// deleting it would free clusters another entry still uses.
class ClusterClaims {
  public:
    // Claims the item's chain for `owner` up to the first cluster claimed
    // before, and gives the bytes of the item that lie before it (its size
    // when none was).
    Result<uint64_t, FileError> Claim(FatVolume& volume, const DirItem& item, uint64_t owner);
    // The same for a chain walked by the caller: `clusters` is the volume's
    // highest cluster number plus one.
    uint64_t ClaimChain(const Chain& chain, uint64_t size, uint32_t clusterBytes, uint64_t clusters,
                        uint64_t owner);
    // Whether another entry ran into the clusters of `owner`.
    bool Shared(uint64_t owner) const { return m_shared.count(owner) != 0; }

  private:
    struct Run {
        uint32_t first;
        uint32_t count;
        uint64_t owner;
    };
    void NoteOwnerOf(uint32_t cluster);

    // Runs never overlap (a cluster is claimed once). They are searched only
    // when chains meet, so they are kept as claimed, 16 bytes a file, and
    // sorted when a search comes.
    static constexpr size_t kUnsortedRuns = 64;
    std::vector<bool> m_claimed;  // by cluster number, sized on first use
    std::deque<Run> m_runs;       // sorted by their first cluster up to m_sorted
    size_t m_sorted = 0;
    std::set<uint64_t> m_shared;
};

}  // namespace platform::fat
