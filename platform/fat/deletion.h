#pragma once

#include "platform/drivefiles.h"
#include "platform/fat/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// Removes a file: its long-name and short entries are marked free first, then
// its chain is freed in every FAT and FSInfo is brought up to date, so an
// interrupted delete leaves lost clusters, never a name over free space.
// Folders and read-only files are refused.
Result<bool, FileError> DeleteFile(FatVolume& volume, const Located& file);
// The same, leaving the device flush to the caller (one flush after many deletes).
Result<bool, FileError> DeleteFileUnflushed(FatVolume& volume, const Located& file);

}  // namespace platform::fat
