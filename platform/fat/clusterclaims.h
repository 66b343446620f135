#pragma once

#include <cstdint>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/directory.h"
#include "platform/fat/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// The data clusters one walk has copied. A chain that runs into them
// (entries cross-linked on a damaged card) is copied only up to there, so no
// card can make a walk copy more than the volume holds.
class ClusterClaims {
  public:
    // Claims the item's chain up to the first cluster claimed before, and
    // gives the bytes of the item that lie before it (its size when none).
    Result<uint64_t, FileError> Claim(FatVolume& volume, const DirItem& item);

  private:
    std::vector<bool> m_claimed;  // by cluster number, sized on first use
};

}  // namespace platform::fat
