#include "platform/fatcopy/copytohost.h"

namespace platform::fat {
namespace {

// Copies from this size start their writeback as soon as they are sealed.
constexpr uint64_t kStartWritebackFrom = uint64_t{1} << 20;

// Puts a written copy in place at once and proves it by reading it back.
Result<CopyReport, FileError> CommitAndVerify(CopyStamps stamps, const std::string& destination,
                                              HostCopy& copy, CopyReport report) {
    ZLV_TRY(copy.Commit(stamps.lastWriteTime, stamps.readOnly));
    if (!ReadsBackEqual(destination, report)) return FileError::Mismatch;
    // A source shorter than its recorded size gives a short copy: kept, but not verified.
    report.verified = report.complete;
    return report;
}

}  // namespace

Result<CopyReport, FileError> CopyToHost(const std::string& destination, bool failIfExists,
                                         CopyBatch* batch, CopyStamps stamps,
                                         const CopyFill& fill) {
    const bool synced = !batch || batch->durability() == CopyDurability::StableStorage;
    const bool unnamed = batch && batch->unnamedCopies();
    const auto naming = unnamed ? HostWriter::Naming::Unnamed : HostWriter::Naming::Temporary;
    auto folder = unnamed ? batch->FolderFor(destination) : nullptr;
    // Left to the writeback, a copy is published as soon as it is sealed: its
    // publish judges the name, and no lookup goes before. A copy held for a
    // sync is judged first as well, so that its error is its own at once.
    // A small one may be made whole later, by a helper of the batch.
    const auto check = synced ? HostCopy::Check::AtBegin : HostCopy::Check::AtPublish;
    auto copy =
        batch && batch->Defers(stamps.size)
            ? HostCopy::Deferred(destination, failIfExists, naming, std::move(folder), check)
            : ZLV_TRY(HostCopy::Begin(destination, failIfExists, naming, std::move(folder), check));
    // A big one is written by a helper while it is read.
    if (batch && batch->Streams(stamps.size)) copy = batch->HandOver(std::move(copy));
    if (batch) copy->StopWhen(batch->stopProbe());
    auto filled = fill(*copy);
    // Whatever the fill made of it: the copy goes, with its temporary.
    if (copy->stopped()) return FileError::Stopped;
    auto written = ZLV_TRY(filled);
    CopyReport report{written.bytes, false, written.complete, copy->digest()};
    if (!batch) return CommitAndVerify(stamps, destination, *copy, report);
    // Held for a sync, a copy starts its writeback where it is made: a big
    // one here (a helper starts that of one it writes), a small one on the
    // helper that makes it. The batch's sync then finds little to write while
    // the next copies are made; on the walk's thread alone, small ones go out
    // together at the sync rather than each in a transfer of its own.
    const bool startWriteback =
        synced && (written.bytes >= kStartWritebackFrom || copy->deferred());
    ZLV_TRY(copy->Seal(stamps.lastWriteTime, stamps.readOnly, startWriteback));
    report.pending =
        ZLV_TRY(batch->Hold(std::move(copy), written.bytes)) == CopyBatch::Held::WithHelper;
    return report;
}

}  // namespace platform::fat
