/*
 * Copies a file's data from the volume to a host path. CopyItem hands CopyToHost the stamps and a
 * callback to FillCopy, which streams the valid bytes range by range through ForEachDataRange into
 * the HostCopy; ZeroTail then writes zeros up to the size. The read buffer belongs to the Volume
 * and is reused from file to file, so two copies on one Volume must not run at once.
 */
#include "platform/exfatcopy/filecopy.h"

#include <algorithm>

#include "platform/copy/hostcopy.h"
#include "platform/exfat/exfattime.h"
#include "platform/fatcopy/copytohost.h"

namespace platform::exfat {
namespace {

using fat::HostCopy;
using fat::ReadOutcome;

std::vector<uint8_t>& PieceBuffer(Volume& volume, uint64_t size) {
    const size_t cluster = volume.layout().clusterBytes;
    // A whole number of clusters within kMaxPiece. When a cluster is larger than kMaxPiece the
    // subtraction gives 0, and one cluster is used instead.
    const size_t pieceBytes =
        std::max(cluster, platform::kMaxPiece - platform::kMaxPiece % cluster);
    std::vector<uint8_t>& buffer = volume.pieceBuffer();
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(pieceBytes, size));
    if (buffer.size() < wanted) buffer.resize(std::max<size_t>(wanted, 1));
    return buffer;
}

// The bytes between the valid length and the size read as zeros.
Result<ReadOutcome, FileError> ZeroTail(HostCopy& copy, ReadOutcome read, uint64_t validBytes,
                                        uint64_t size) {
    // If the data ended early, zeros would fill the place of missing bytes and the copy would pass
    // as complete, so the short outcome is returned as it is.
    if (read.stopped || read.bytes < validBytes) return read;
    static const std::vector<uint8_t> zeros(size_t{64} * 1024, 0);
    // With 100000 valid bytes of 200000 this writes 65536 zeros, then 34464.
    while (read.bytes < size) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - read.bytes, zeros.size()));
        if (!copy.Write(zeros.data(), n)) return FileError::HostIo;
        read.bytes += n;
    }
    read.complete = true;
    return read;
}

Result<ReadOutcome, FileError> FillCopy(Volume& volume, const Item& item, uint64_t size,
                                        HostCopy& copy) {
    // The size may already be cut short by shared clusters: 65536 wanted of 100000 valid bytes
    // reads 65536 and adds no zeros.
    const uint64_t valid = std::min(size, item.validLength);
    std::vector<uint8_t>& buffer = PieceBuffer(volume, valid);
    auto read = ForEachDataRange(
        volume, item, valid, [&](uint64_t offset, uint64_t len) -> Result<bool, FileError> {
            return platform::ReadRange(
                volume.source(), offset, len, buffer,
                [&copy](const uint8_t* data, size_t n) { return copy.Write(data, n); });
        });
    if (!read) return read.error();
    if (read->stopped) return FileError::HostIo;
    return ZeroTail(copy, *read, valid, size);
}

}  // namespace

Result<ReadOutcome, FileError> ForEachDataRange(Volume& volume, const Item& item, uint64_t size,
                                                const fat::RangeSink& sink) {
    const Layout& l = volume.layout();
    Allocation wanted = item.data;
    wanted.dataLength = std::min(size, item.data.dataLength);
    auto chain = ZLV_TRY(ClustersOf(volume.fat(), l, wanted));
    return fat::SendRuns(chain, size, l.heapOffset, l.clusterBytes, sink);
}

Result<CopyReport, FileError> CopyItem(Volume& volume, const Item& item, uint64_t size,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch) {
    if (item.isDirectory()) return FileError::NotFound;
    const fat::CopyStamps stamps{
        StampToEpoch(item.modifyStamp, item.modify10ms, item.modifyUtcOffset),
        (item.attributes & fat::kReadOnly) != 0, size};
    return fat::CopyToHost(destination, failIfExists, batch, stamps,
                           [&](HostCopy& copy) { return FillCopy(volume, item, size, copy); });
}

}  // namespace platform::exfat
