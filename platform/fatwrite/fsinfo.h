#pragma once

#include <cstdint>

#include "platform/drivefiles.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// Keeps FAT32's FSInfo hints true after clusters were freed (positive delta)
// or taken (negative). lowestFreed, when nonzero, may pull the next-free hint
// back. A missing or unsigned FSInfo, or an unknown count, is left alone.
Result<void, FileError> AdjustFsInfo(FatVolume& volume, int64_t freeDelta, uint32_t lowestFreed,
                                     uint32_t nextFreeAfterTaking = 0);

}  // namespace platform::fat
