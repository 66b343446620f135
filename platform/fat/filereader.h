#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/directory.h"
#include "platform/fat/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

struct ReadOutcome {
    uint64_t bytes = 0;     // bytes handed to the sink
    bool complete = false;  // the chain held the whole recorded size
    bool stopped = false;   // the sink asked to stop
};

// Hands a file's bytes to `sink` in pieces of up to kMaxPiece: contiguous
// clusters are read in one transfer. The sink returns false to stop.
using PieceSink = std::function<bool(const uint8_t* data, size_t len)>;
Result<ReadOutcome, FileError> ReadFileData(FatVolume& volume, const DirItem& item,
                                            const PieceSink& sink);

constexpr size_t kMaxPiece = 4 * 1024 * 1024;

}  // namespace platform::fat
