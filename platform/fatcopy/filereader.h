#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fatdir/directory.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/result.h"

namespace platform::fat {

struct ReadOutcome {
    uint64_t bytes = 0;     // bytes handed to the sink
    bool complete = false;  // the chain held the whole recorded size
    bool stopped = false;   // the sink asked to stop
};

// Takes one range of a file's data, as a byte offset and length on the
// volume: true goes on, false stops, an error ends the read with it.
using RangeSink = std::function<Result<bool, FileError>(uint64_t offset, uint64_t len)>;
// Hands the runs' bytes to `sink` as ranges, in order and cut at `size`; the
// heap's cluster 2 lies at heapOffset.
Result<ReadOutcome, FileError> SendRuns(const Chain& chain, uint64_t size, uint64_t heapOffset,
                                        uint32_t clusterBytes, const RangeSink& sink);
// Hands a file's data to `sink` as ranges of contiguous clusters, in order and
// cut at its size.
Result<ReadOutcome, FileError> ForEachDataRange(FatVolume& volume, const DirItem& item,
                                                const RangeSink& sink);

// The mount's piece buffer, grown to hold a piece of this file.
std::vector<uint8_t>& PieceBufferFor(FatVolume& volume, const DirItem& item);

// Hands a file's bytes to `sink` in pieces of up to kMaxPiece: contiguous
// clusters are read in one transfer.
Result<ReadOutcome, FileError> ReadFileData(FatVolume& volume, const DirItem& item,
                                            const PieceSink& sink);

}  // namespace platform::fat
