#pragma once

#include <string>
#include <vector>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/fatdir/directory.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

// Copies one file of a mounted volume to a host path, hashing what is read
// unless the batch leaves its copies to the kernel's writeback (hash 0).
// With a batch the copy is sealed and handed to it (complete, not verified);
// without, it is synced into place and read back (verified).
Result<CopyReport, FileError> CopyItem(FatVolume& volume, const DirItem& item,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch);

}  // namespace platform::fat
