#pragma once

#include "platform/drivefiles.h"
#include "platform/fat/dirimage.h"
#include "platform/fatdir/directory.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// Removes a file of the folder read into `folder`: its long-name and short
// entries are marked free first, then its chain is freed in every FAT and
// FSInfo is brought up to date, so an interrupted delete leaves lost
// clusters, never a name over free space. The short entry must still be as
// the item was read (else NotFound: the folder changed since). Folders and
// read-only files are refused. The device flush is left to the caller (one
// flush after many deletes).
Result<void, FileError> DeleteItem(FatVolume& volume, const DirImage& folder, const DirItem& item);

}  // namespace platform::fat
