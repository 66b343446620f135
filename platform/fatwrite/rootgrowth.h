#pragma once

#include <cstdint>

#include "platform/drivefiles.h"
#include "platform/fat/dirimage.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// Adds one zeroed cluster to a full FAT32 root directory and returns the byte
// offset of its first slot. The fixed root of FAT12/16 cannot grow (VolumeFull).
Result<uint64_t, FileError> GrowRoot(FatVolume& volume, const DirImage& root);

}  // namespace platform::fat
