/*
 * Streams a file's recorded bytes to a sink along its cluster chain. ReadFileData walks only as
 * many clusters as the size needs, and ReadRun sends each contiguous run through the volume's
 * shared buffer while left counts down across the runs. A chain that is too short is no error: the
 * bytes it holds are delivered and complete stays false.
 */
#include "platform/fat/filereader.h"

#include <algorithm>

namespace platform::fat {
namespace {

// Reads `run` (clipped to `left` bytes) piece by piece into the sink.
Result<bool, FileError> ReadRun(FatVolume& volume, const ClusterRun& run, uint64_t& left,
                                std::vector<uint8_t>& buffer, const PieceSink& sink,
                                ReadOutcome& out) {
    const Layout& l = volume.layout();
    uint64_t offset = l.ClusterOffset(run.first);
    uint64_t runBytes = std::min<uint64_t>(left, static_cast<uint64_t>(run.count) * l.clusterBytes);
    while (runBytes > 0) {
        size_t len = static_cast<size_t>(std::min<uint64_t>(runBytes, buffer.size()));
        if (!ReadExact(volume.source(), offset, buffer.data(), len)) return FileError::DeviceIo;
        if (!sink(buffer.data(), len)) {
            // The refused piece is not added to out.bytes.
            out.stopped = true;
            return false;
        }
        out.bytes += len;
        offset += len;
        runBytes -= len;
        left -= len;
    }
    return true;
}

}  // namespace

Result<ReadOutcome, FileError> ReadFileData(FatVolume& volume, const DirItem& item,
                                            const PieceSink& sink) {
    ReadOutcome out;
    if (item.size == 0) {
        out.complete = true;
        return out;
    }
    const Layout& l = volume.layout();
    // Rounds up: 5000 bytes in clusters of 4096 need 2. If the chain holds only one, left becomes
    // 4096 and complete ends up false.
    uint64_t needed = (static_cast<uint64_t>(item.size) + l.clusterBytes - 1) / l.clusterBytes;
    auto chain = volume.fat().Walk(item.firstCluster, needed);
    if (!chain) return chain.error();
    uint64_t left = std::min<uint64_t>(item.size, chain->clusters * l.clusterBytes);
    // Whole pieces of clusters, never more than the file needs.
    size_t pieceBytes = kMaxPiece - kMaxPiece % l.clusterBytes;
    std::vector<uint8_t>& buffer = volume.pieceBuffer();
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(pieceBytes, left));
    // Grows but does not shrink, so later files reuse the memory.
    if (buffer.size() < wanted) buffer.resize(wanted);
    for (const ClusterRun& run : chain->runs) {
        auto more = ReadRun(volume, run, left, buffer, sink, out);
        if (!more) return more.error();
        if (!*more || left == 0) break;
    }
    out.complete = !out.stopped && out.bytes == item.size;
    return out;
}

}  // namespace platform::fat
