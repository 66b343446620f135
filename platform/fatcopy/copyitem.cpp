#include "platform/fatcopy/copyitem.h"

#include "platform/copy/hostcopy.h"
#include "platform/fatcopy/copytohost.h"
#include "platform/fatcopy/filereader.h"
#include "platform/fatdir/fattime.h"

namespace platform::fat {
namespace {

// Streams the file into the host copy.
Result<ReadOutcome, FileError> WriteCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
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
