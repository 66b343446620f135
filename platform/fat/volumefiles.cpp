#include "platform/fat/volumefiles.h"

#include "platform/fat/deletion.h"
#include "platform/fat/fattime.h"
#include "platform/fat/filereader.h"
#include "platform/fat/hostcopy.h"

namespace platform::fat {
namespace {

Result<Located, FileError> FindFile(FatVolume& volume, const std::vector<std::string>& parts) {
    if (parts.empty()) return FileError::NotFound;
    auto found = volume.Find(parts);
    if (!found) return found.error();
    if (found->item().isDirectory()) return FileError::NotFound;
    return found;
}

// Streams the file into the host copy.
Result<ReadOutcome, FileError> WriteCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
    auto read = ReadFileData(
        volume, item, [&copy](const uint8_t* data, size_t len) { return copy.Write(data, len); });
    if (!read) return read.error();
    if (read->stopped) return FileError::HostIo;
    return read;
}

// Streams the file into the host copy without hashing, inside the kernel where it can.
Result<ReadOutcome, FileError> SendCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
    std::vector<uint8_t>& buffer = PieceBufferFor(volume, item);
    return ForEachDataRange(volume, item, [&](uint64_t offset, uint64_t len) {
        return copy.Receive(volume.source(), offset, len, buffer);
    });
}

// Puts a written copy in place at once and proves it by reading it back.
Result<CopyReport, FileError> CommitAndVerify(const DirItem& item, const std::string& destination,
                                              HostCopy& copy, CopyReport report) {
    auto committed =
        copy.Commit(FatStampToEpoch(item.writeDate, item.writeTime), item.attributes & kReadOnly);
    if (!committed) return committed.error();
    if (!ReadsBackEqual(destination, report)) return FileError::Mismatch;
    // A chain shorter than the recorded size gives a short copy: kept, but not verified.
    report.verified = report.complete;
    return report;
}

}  // namespace

Result<CopyReport, FileError> CopyItem(FatVolume& volume, const DirItem& item,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch) {
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    const bool hashed = !batch || batch->durability() == CopyDurability::StableStorage;
    // Left to the writeback, a copy is published as soon as it is sealed.
    const bool unnamed = batch && batch->unnamedCopies();
    auto copy =
        HostCopy::Begin(destination, failIfExists,
                        unnamed ? HostWriter::Naming::Unnamed : HostWriter::Naming::Temporary,
                        unnamed ? batch->FolderFor(destination) : nullptr);
    if (!copy) return copy.error();
    auto written = hashed ? WriteCopy(volume, item, **copy) : SendCopy(volume, item, **copy);
    if (!written) return written.error();
    CopyReport report{written->bytes, false, written->complete, hashed ? (*copy)->hash() : 0};
    if (!batch) return CommitAndVerify(item, destination, **copy, report);
    // Started writeback would compete with the reads of the next files; it
    // pays only where a sync is to come.
    auto sealed = (*copy)->Seal(FatStampToEpoch(item.writeDate, item.writeTime),
                                item.attributes & kReadOnly, hashed);
    if (!sealed) return sealed.error();
    batch->Hold(std::move(*copy));
    return report;
}

Result<CopyReport, FileError> CopyPath(FatVolume& volume, const std::vector<std::string>& parts,
                                       const std::string& destination, bool failIfExists) {
    auto found = FindFile(volume, parts);
    if (!found) return found.error();
    return CopyItem(volume, found->item(), destination, failIfExists, nullptr);
}

Result<void, FileError> DeletePath(FatVolume& volume, const std::vector<std::string>& parts) {
    auto found = FindFile(volume, parts);
    if (!found) return found.error();
    return DeleteItem(volume, found->listing.image, found->item());
}

}  // namespace platform::fat
