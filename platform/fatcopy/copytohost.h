#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/copy/copybatch.h"
#include "platform/copy/hostcopy.h"
#include "platform/drivefiles.h"
#include "platform/fatcopy/filereader.h"
#include "platform/result.h"

namespace platform::fat {

// Writes a file's data into a new host copy through HostCopy::Write.
using CopyFill = std::function<Result<ReadOutcome, FileError>(HostCopy& copy)>;

// The stamps a copy takes from its source, and the size its entry gives.
struct CopyStamps {
    int64_t lastWriteTime = 0;
    bool readOnly = false;
    uint64_t size = 0;
};

// Copies one file, whatever holds it, to a host path, with the digest of what
// was read for its checksum line and its read-back.
// With a batch the copy is sealed and handed to it (complete, not verified;
// pending where a helper of the batch makes it); without, it is synced into
// place and read back (verified).
Result<CopyReport, FileError> CopyToHost(const std::string& destination, bool failIfExists,
                                         CopyBatch* batch, CopyStamps stamps, const CopyFill& fill);

}  // namespace platform::fat
