#include "platform/fat/copytohost.h"

namespace platform::fat {
namespace {

// Puts a written copy in place at once and proves it by reading it back.
Result<CopyReport, FileError> CommitAndVerify(CopyStamps stamps, const std::string& destination,
                                              HostCopy& copy, CopyReport report) {
    auto committed = copy.Commit(stamps.lastWriteTime, stamps.readOnly);
    if (!committed) return committed.error();
    if (!ReadsBackEqual(destination, report)) return FileError::Mismatch;
    // A source shorter than its recorded size gives a short copy: kept, but not verified.
    report.verified = report.complete;
    return report;
}

}  // namespace

Result<CopyReport, FileError> CopyToHost(const std::string& destination, bool failIfExists,
                                         CopyBatch* batch, CopyStamps stamps,
                                         const CopyFill& fill) {
    const bool hashed = !batch || batch->durability() == CopyDurability::StableStorage;
    // Left to the writeback, a copy is published as soon as it is sealed.
    const bool unnamed = batch && batch->unnamedCopies();
    auto copy =
        HostCopy::Begin(destination, failIfExists,
                        unnamed ? HostWriter::Naming::Unnamed : HostWriter::Naming::Temporary);
    if (!copy) return copy.error();
    auto written = fill(**copy, hashed);
    if (!written) return written.error();
    CopyReport report{written->bytes, false, written->complete, hashed ? (*copy)->hash() : 0};
    if (!batch) return CommitAndVerify(stamps, destination, **copy, report);
    // Started writeback would compete with the reads of the next files; it
    // pays only where a sync is to come.
    auto sealed = (*copy)->Seal(stamps.lastWriteTime, stamps.readOnly, hashed);
    if (!sealed) return sealed.error();
    batch->Hold(std::move(*copy));
    return report;
}

}  // namespace platform::fat
