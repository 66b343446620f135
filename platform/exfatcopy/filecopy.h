#pragma once

#include <cstdint>
#include <string>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/exfat/entryset.h"
#include "platform/exfat/volume.h"
#include "platform/fatcopy/filereader.h"
#include "platform/result.h"

namespace platform::exfat {

// Hands the first `size` bytes of a file's data to `sink` as ranges of
// contiguous clusters; the bytes past its valid length are not on the
// volume and are left to the caller (ReadOutcome::bytes stops there).
Result<fat::ReadOutcome, FileError> ForEachDataRange(Volume& volume, const Item& item,
                                                     uint64_t size, const fat::RangeSink& sink);

// Copies the first `size` bytes of a file (its size, or less where its
// clusters ran into a file copied before) to a host path, as the FAT engine's
// copy does: hashed unless the batch leaves it to the writeback, sealed into
// the batch, or synced and read back without one.
Result<CopyReport, FileError> CopyItem(Volume& volume, const Item& item, uint64_t size,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch);

}  // namespace platform::exfat
