/*
 * Finds, copies and deletes single files of a mounted volume by their path parts. CopyPath and
 * DeletePath both resolve the path through FindFile first, and CopyPath then goes on through
 * CopyItem, which also takes an item the caller already has. CopyItem gives CopyToHost the stamps
 * and a callback that streams the data.
 */
#include "platform/fat/volumefiles.h"

#include "platform/copy/hostcopy.h"
#include "platform/fat/copytohost.h"
#include "platform/fat/deletion.h"
#include "platform/fat/fattime.h"
#include "platform/fat/filereader.h"

namespace platform::fat {
namespace {

Result<Located, FileError> FindFile(FatVolume& volume, const std::vector<std::string>& parts) {
    if (parts.empty()) return FileError::NotFound;
    auto found = ZLV_TRY(volume.Find(parts));
    // A directory gets the same answer as a missing name, so neither copy nor delete ever acts on
    // a folder reached by path.
    if (found.item().isDirectory()) return FileError::NotFound;
    return found;
}

// Streams the file into the host copy.
Result<ReadOutcome, FileError> WriteCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
    auto read = ZLV_TRY(ReadFileData(
        volume, item, [&copy](const uint8_t* data, size_t len) { return copy.Write(data, len); }));
    // The sink hands back what copy.Write returns, so a stop is reported as a fault of the host
    // side, not as a short source.
    if (read.stopped) return FileError::HostIo;
    return read;
}

}  // namespace

Result<CopyReport, FileError> CopyItem(FatVolume& volume, const DirItem& item,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch) {
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    const CopyStamps stamps{FatStampToEpoch(item.writeDate, item.writeTime),
                            (item.attributes & kReadOnly) != 0};
    return CopyToHost(destination, failIfExists, batch, stamps,
                      [&](HostCopy& copy) { return WriteCopy(volume, item, copy); });
}

Result<CopyReport, FileError> CopyPath(FatVolume& volume, const std::vector<std::string>& parts,
                                       const std::string& destination, bool failIfExists) {
    auto found = ZLV_TRY(FindFile(volume, parts));
    return CopyItem(volume, found.item(), destination, failIfExists, nullptr);
}

Result<void, FileError> DeletePath(FatVolume& volume, const std::vector<std::string>& parts) {
    auto found = ZLV_TRY(FindFile(volume, parts));
    // The listing's image goes along with the item, so the deletion works on the slots that this
    // same lookup read.
    return DeleteItem(volume, found.listing.image, found.item());
}

}  // namespace platform::fat
