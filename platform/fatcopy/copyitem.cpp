#include "platform/fatcopy/copyitem.h"

#include "platform/copy/hostcopy.h"
#include "platform/fatcopy/copytohost.h"
#include "platform/fatcopy/filereader.h"
#include "platform/fatdir/fattime.h"

namespace platform::fat {
namespace {

// From the first file of this size on, the card is read with its read-ahead
// doubled: cold, a card of such files came faster so (its files lie one after
// the other), while on a card of small files it looked slower.
constexpr uint64_t kInOrderFrom = uint64_t{1} << 20;

// Streams the file into the host copy.
Result<ReadOutcome, FileError> WriteCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
    if (item.size >= kInOrderFrom) volume.source().ReadsInOrder();
    auto read = ZLV_TRY(ReadFileData(
        volume, item, [&copy](const uint8_t* data, size_t len) { return copy.Write(data, len); }));
    if (read.stopped) return FileError::HostIo;
    return read;
}

}  // namespace

Result<CopyReport, FileError> CopyItem(FatVolume& volume, const DirItem& item,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch) {
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    const CopyStamps stamps{FatStampToEpoch(item.writeDate, item.writeTime),
                            (item.attributes & kReadOnly) != 0, item.size};
    return CopyToHost(destination, failIfExists, batch, stamps,
                      [&](HostCopy& copy) { return WriteCopy(volume, item, copy); });
}

}  // namespace platform::fat
