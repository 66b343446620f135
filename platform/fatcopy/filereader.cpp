/*
 * Turns a file's cluster chain into byte ranges of the volume and feeds their data to a sink.
 * ReadFileData picks the buffer and passes ForEachDataRange a sink that reads each range;
 * ForEachDataRange walks the chain, and SendRuns does the arithmetic for each run. A sink that
 * returns false ends the work early with `stopped` set, while an error is returned as it is.
 */
#include "platform/fatcopy/filereader.h"

#include <algorithm>

namespace platform::fat {

Result<ReadOutcome, FileError> SendRuns(const Chain& chain, uint64_t size, uint64_t heapOffset,
                                        uint32_t clusterBytes, const RangeSink& sink) {
    ReadOutcome out;
    // A chain too short for the size limits what is sent, and `complete` then stays false.
    uint64_t left = std::min<uint64_t>(size, chain.clusters * clusterBytes);
    for (const ClusterRun& run : chain.runs) {
        if (left == 0) break;
        // With 4096-byte clusters, size 10000 and runs of 2 clusters from 5 and 1 from 9, the sink
        // gets 8192 bytes at heap offset + 12288, then 1808 at heap offset + 28672.
        const uint64_t len = std::min<uint64_t>(left, uint64_t{run.count} * clusterBytes);
        if (!ZLV_TRY(sink(heapOffset + uint64_t{run.first - 2} * clusterBytes, len))) {
            out.stopped = true;
            break;
        }
        out.bytes += len;
        left -= len;
    }
    out.complete = !out.stopped && out.bytes == size;
    return out;
}

Result<ReadOutcome, FileError> ForEachDataRange(FatVolume& volume, const DirItem& item,
                                                const RangeSink& sink) {
    // An empty file needs no clusters, so its first cluster is not looked at and it counts as
    // complete.
    if (item.size == 0) {
        ReadOutcome out;
        out.complete = true;
        return out;
    }
    const Layout& l = volume.layout();
    uint64_t needed = (static_cast<uint64_t>(item.size) + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = ZLV_TRY(volume.fat().Walk(item.firstCluster, needed));
    return SendRuns(chain, item.size, l.dataOffset, l.clusterBytes, sink);
}

std::vector<uint8_t>& PieceBufferFor(FatVolume& volume, const DirItem& item) {
    const size_t cluster = volume.layout().clusterBytes;
    // Whole clusters a piece, never more than the file needs.
    const size_t pieceBytes = std::max(cluster, kMaxPiece - kMaxPiece % cluster);
    std::vector<uint8_t>& buffer = volume.pieceBuffer();
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(pieceBytes, item.size));
    // The buffer belongs to the volume and only grows here, so it may be larger than this file
    // needs and still hold an earlier file's bytes.
    if (buffer.size() < wanted) buffer.resize(wanted);
    return buffer;
}

Result<ReadOutcome, FileError> ReadFileData(FatVolume& volume, const DirItem& item,
                                            const PieceSink& sink) {
    std::vector<uint8_t>& buffer = PieceBufferFor(volume, item);
    return ForEachDataRange(volume, item, [&](uint64_t offset, uint64_t len) {
        return ReadRange(volume.source(), offset, len, buffer, sink);
    });
}

}  // namespace platform::fat
