#include "backup/filebackup_run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/block/deviceerror.h"
#include "platform/host/hostfs.h"
#include "platform/rawvolume.h"
#include "platform/sys/hosterror.h"
#include "platform/udisks/udisksunmount.h"

namespace {

// The plain backup's helpers for making small copies: a few, the walk's own
// thread left a core of its own. More brought no more on an ext4 disk.
size_t CopyHelperThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

}  // namespace

FileBackupRun::FileBackupRun(const platform::DriveMap& map, char letter,
                             std::string destinationRoot, bool move, size_t recordLimit)
    : m_map(map),
      m_letter(letter),
      m_destinationRoot(std::move(destinationRoot)),
      m_move(move),
      m_copied(m_destinationRoot, recordLimit) {}

platform::Result<void, platform::FileError> FileBackupRun::Open(platform::VolumeAccess access) {
    m_drive.reset();  // the device is exclusive: the last pass lets go first
    return OpenSession(access);
}

platform::Result<void, platform::FileError> FileBackupRun::OpenSession(
    platform::VolumeAccess access) {
    auto session = platform::DriveSession::Open(m_map, m_letter, access);
    if (!session && !m_mount && m_map.VolumeMountPoint(m_letter).empty()) {
        // A held device is not ours to mount; only missing rights are.
        auto probe = platform::RawVolume::Open(m_map, m_letter, platform::VolumeAccess::Read);
        if (!probe && probe.error() == platform::DeviceError::Access && platform::UdisksRuns()) {
            auto mount = platform::UdisksMount::Ensure(m_map.VolumeDeviceNumber(m_letter));
            if (mount) {
                m_mount = std::move(*mount);
                session = platform::DriveSession::Open(m_map, m_letter, access);
            }
        }
    }
    m_drive = ZLV_TRY(std::move(session));
    return {};
}

platform::Result<void, platform::FileError> FileBackupRun::BeginCopy(platform::StopProbe stop) {
    m_visited.clear();
    m_copying = true;
    auto opened = Open(platform::VolumeAccess::Read);
    if (opened && m_move) {
        auto identity = m_drive->Identity();
        if (identity) m_identity = *identity;
    }
    // A move deletes the originals, so it waits for the disk; a plain backup
    // leaves them on the card and its copies to the kernel's writeback.
    // Small copies are made by helpers meanwhile.
    m_batch = std::make_unique<platform::CopyBatch>(
        m_move ? platform::CopyDurability::StableStorage : platform::CopyDurability::Writeback,
        CopyHelperThreads());
    m_batch->StopWhen(stop);
    m_stop = std::move(stop);
    return opened;
}

std::optional<platform::HostError> FileBackupRun::BeginList() {
    std::string path = m_destinationRoot;
    if (!path.empty() && path.back() == '/') path.pop_back();
    auto list =
        platform::ChecksumListWriter::Create(path + std::string(platform::kChecksumListEnding));
    if (!list) {
        m_listFailed = list.error();
        return m_listFailed;
    }
    m_list.emplace(std::move(*list));
    return std::nullopt;
}

void FileBackupRun::List(const std::string& hostPath, const platform::Digest& digest) {
    if (!m_list || hostPath.compare(0, m_destinationRoot.size(), m_destinationRoot) != 0) return;
    const std::string relative =
        std::string(1, m_letter) + "/" + hostPath.substr(m_destinationRoot.size());
    m_list->Add(digest, relative);
}

void FileBackupRun::FinishList() {
    if (!m_list) return;
    auto finished = m_list->Finish(m_move);
    if (!finished) {
        m_listFailed = finished.error();
        NoteFailure("チェックサムリストを書き込めませんでした\r\n" +
                    platform::DescribeHostError(finished.error()));
    }
    m_list.reset();
}

void FileBackupRun::NoteFailure(const std::string& reason) {
    if (m_outcome.copyFailure.empty()) m_outcome.copyFailure = reason;
}

std::string FileBackupRun::CopyFailureText(platform::FileError error) const {
    switch (error) {
        case platform::FileError::DeviceIo:
        case platform::FileError::DeviceGone:
        case platform::FileError::DeviceBusy:
            // The device's own word: removed, or failing.
            return "カードを読み取れませんでした\r\n" + platform::DescribeFileError(error);
        case platform::FileError::HostIo:
            return "バックアップ先 " + m_destinationRoot + " に書き込めませんでした";
        default:
            return "コピーできませんでした\r\n" + platform::DescribeFileError(error);
    }
}

void FileBackupRun::KeepAll(KeptReason reason) {
    size_t count = 0;
    while (m_copied.At(count) != nullptr) ++count;
    m_outcome.Kept(reason) += static_cast<uint32_t>(count);
}

KeptReason FileBackupRun::Unopened(platform::VolumeAccess access) const {
    // The device's own refusal tells a locked card from a missing right.
    auto probe = platform::RawVolume::Open(m_map, m_letter, access);
    if (probe) return KeptReason::DriveUnavailable;
    switch (probe.error()) {
        case platform::DeviceError::ReadOnly:
            return KeptReason::WriteProtected;
        case platform::DeviceError::Access:
            return KeptReason::CannotDelete;
        default:
            return KeptReason::DriveUnavailable;
    }
}

void FileBackupRun::EndCopy(bool stopped) {
    m_copying = false;
    CountMade(true);
    m_durable = m_batch->Finish(m_destinationRoot);
    if (!m_durable) {
        NoteFailure("バックアップ先 " + m_destinationRoot + " への書き込みを確定できませんでした");
    }
    // The list is on the disk before any original is deleted.
    FinishList();
    // Stopped, or not durable, no file is deleted: what is under way ends short.
    if (stopped || !m_durable) m_readBack.Stop();
    // Taken before the records move (a shared file's goes); the rest wait
    // for the delete pass.
    while (!m_handed.empty()) AwaitOutcome();
    m_unread.clear();
    m_latest.clear();
    m_batch.reset();
    if (m_drive) {
        m_unsafeNames = m_drive->UnsafeNamesSeen() - m_unsafeBefore;
        // A file another one ran into stays: deleting it would free their clusters.
        m_shared += m_copied.DropIf(
            [this](uint64_t entryOffset) { return m_drive->SharesData(entryOffset); });
    }
    m_drive.reset();
}

FileBackupRun::DeleteStart FileBackupRun::BeginDelete() {
    m_visited.clear();
    // Opened anew, so that the pass sees the card as it is now; each file's
    // entry is checked against its record as well.
    // The raw device is never written under a mounted file system: its own
    // picture of the volume would be stale, and it would write it back over
    // ours. Read, the session deletes through that file system instead.
    const platform::VolumeAccess access = m_map.VolumeMountPoint(m_letter).empty()
                                              ? platform::VolumeAccess::Write
                                              : platform::VolumeAccess::Read;
    if (!m_identity) {
        KeepAll(KeptReason::DriveUnavailable);
        return DeleteStart::Unavailable;
    }
    if (!Open(access)) {
        m_deleteRefusal = m_map.MountedReason(m_letter);
        KeepAll(Unopened(access));
        return DeleteStart::Unavailable;
    }
    auto now = m_drive->Identity();
    if (!now) {
        m_drive.reset();
        KeepAll(KeptReason::DriveUnavailable);
        return DeleteStart::Unavailable;
    }
    if (*now != *m_identity) {
        m_drive.reset();
        return DeleteStart::OtherCard;
    }
    return DeleteStart::Ready;
}

bool FileBackupRun::FirstVisit(const platform::FindData& folder) {
    // Cluster 0 is no place of its own (the fixed root, or damage): the
    // engine's own checks bound those.
    return folder.firstCluster == 0 || m_visited.insert(folder.firstCluster).second;
}

void FileBackupRun::KeepOut(const std::string& folder) {
    m_keptOut.reset();
    const std::string point = m_map.VolumeMountPoint(m_letter);
    // The mount's walk lists only entries of its own file system, by inode.
    if (!point.empty()) m_keptOut = platform::InodeOnFileSystemOf(folder, point);
}

bool FileBackupRun::KeptOut(const platform::FindData& folder) const {
    return m_keptOut && folder.entryOffset == *m_keptOut;
}

void FileBackupRun::RestartWalk() {
    m_visited.clear();
    m_unsafeBefore = m_drive ? m_drive->UnsafeNamesSeen() : 0;
}

size_t FileBackupRun::EndDelete() {
    size_t unwritten = 0;
    // Deletes are gathered: those the failed flush held never counted as moved.
    if (m_drive && !m_drive->Flush()) unwritten = m_drive->UnwrittenDeletes();
    m_drive.reset();
    m_outcome.Kept(KeptReason::FlushFailed) += static_cast<uint32_t>(unwritten);
    return unwritten;
}

platform::SearchHandle FileBackupRun::FindFirst(const std::string& pattern,
                                                platform::FindData& found) {
    if (!m_drive) return platform::SearchHandle();
    platform::SearchHandle search = m_drive->FindFirst(pattern, found);
    // Below the root every folder holds its dot entries: none is a folder unread.
    const bool root = pattern.size() == 4;  // "E:\\*"
    if (!search && m_copying && !root) {
        // The copies before it fail first, if any does.
        CountMade(true);
        ++m_outcome.foldersUnread;
        NoteFailure("カードのフォルダを読み取れませんでした\r\n" +
                    m_map.DescribeError(m_letter, platform::DeviceError::Io));
    }
    return search;
}

void FileBackupRun::Copy(const platform::SearchHandle& search, const std::string& drivePath,
                         const platform::FindData& entry, const std::string& hostPath) {
    if (!m_drive || !m_batch) return;
    CopyOutcome outcome{hostPath, m_drive->CopyFound(search, hostPath, false, m_batch.get()),
                        drivePath, entry, std::nullopt};
    if (outcome.report && m_batch->taken() != 0) outcome.number = m_batch->taken() - 1;
    // Copies made by helpers: counted in their order, once made.
    if (!m_outcomes.empty() || (outcome.report && outcome.report->pending)) {
        m_outcomes.push_back(std::move(outcome));
        CountMade(false);
    } else {
        Count(outcome);
    }
    if (m_move) ReadBackSettled();
}

void FileBackupRun::Count(CopyOutcome& outcome) {
    auto& report = outcome.report;
    if (!report) {
        ++m_outcome.filesNotCopied;
        NoteFailure(CopyFailureText(report.error()));
        return;
    }
    ++m_outcome.filesCopied;
    m_outcome.bytesCopied += report->bytes;
    List(outcome.hostPath, report->digest);
    if (report->shared) ++m_shared;
    if (m_move && report->complete) Remember(outcome);
}

void FileBackupRun::Remember(const CopyOutcome& outcome) {
    const std::optional<size_t> position =
        m_copied.Add(outcome.drivePath, outcome.entry, outcome.hostPath, outcome.report.value());
    if (!position) {
        ++m_beyondRecords;
        return;
    }
    // Not numbered by the batch: the delete pass reads it back.
    if (!outcome.number) return;
    const Made made{*position, *outcome.number};
    m_unread.push_back(made);
    m_latest[made.position] = made.number;
}

void FileBackupRun::CountMade(bool wait) {
    while (!m_outcomes.empty()) {
        CopyOutcome& oldest = m_outcomes.front();
        if (oldest.report && oldest.report->pending) {
            auto made = m_batch->TakeMade(wait);
            if (!made) return;
            if (!*made) oldest.report = made->error();
        }
        Count(oldest);
        m_outcomes.pop_front();
    }
}

bool FileBackupRun::Superseded(const Made& made) const {
    const auto it = m_latest.find(made.position);
    return it == m_latest.end() || it->second != made.number;
}

namespace {

// Settled copies handed over for each copy made: the backlog of a batch
// shrinks while the next one fills, and a copy is read back well after it
// was put in place.
constexpr int kHandedPerCopy = 2;

// How long a wait for an outcome goes before the stop probe is asked again.
constexpr std::chrono::milliseconds kAwaitSlice{100};

}  // namespace

void FileBackupRun::ReadBackSettled() {
    int handed = 0;
    while (handed < kHandedPerCopy && !m_unread.empty() &&
           m_unread.front().number < m_batch->settled()) {
        const Made next = m_unread.front();
        if (!Superseded(next)) {
            if (!Hand(next)) break;
            ++handed;
        }
        m_unread.pop_front();
    }
    while (const auto done = m_readBack.Take()) Apply(*done);
}

bool FileBackupRun::Hand(const Made& made) {
    const std::optional<platform::CopyReport> written = m_copied.WrittenAt(made.position);
    if (!written) {
        // Nothing left to compare it with: never equal.
        m_copied.SetReadBack(made.position, CopiedFiles::ReadBack::Differs);
        return true;
    }
    if (!m_readBack.Post(made.position, m_copied.HostPathAt(made.position), *written)) {
        return false;
    }
    m_copied.SetReadBack(made.position, CopiedFiles::ReadBack::Asked);
    m_handed.push_back(made);
    return true;
}

void FileBackupRun::Apply(const platform::ReadBackWorker::Done& done) {
    using Outcome = platform::ReadBackWorker::Outcome;
    const Made made = m_handed.front();
    m_handed.pop_front();
    // Copied again since it was handed over: the record awaits that copy's read-back.
    if (made.number != kAnyCopy) {
        if (Superseded(made)) return;
        m_latest.erase(made.position);
    }
    auto result = CopiedFiles::ReadBack::Differs;
    if (done.outcome == Outcome::Equal) result = CopiedFiles::ReadBack::Equal;
    // Cut short by a stop: not known to differ.
    if (done.outcome == Outcome::Stopped || m_readBack.stopped()) {
        result = CopiedFiles::ReadBack::NotYet;
    }
    m_copied.SetReadBack(made.position, result);
}

void FileBackupRun::AwaitOutcome() {
    if (m_handed.empty()) return;
    auto done = m_readBack.Take();
    // A big copy's read-back takes a while: the user may stop it meanwhile.
    while (!done) {
        if (m_stop && m_stop()) m_readBack.Stop();
        done = m_readBack.Await(kAwaitSlice);
    }
    Apply(*done);
}

void FileBackupRun::HandAhead(size_t position) {
    // The walk passed over some copies: their reads would come too late.
    m_readAhead = std::max(m_readAhead, position);
    while (m_copied.At(m_readAhead) != nullptr) {
        // Those read back already, or under way, need no second read.
        if (m_copied.ReadBackAt(m_readAhead) == CopiedFiles::ReadBack::NotYet &&
            !Hand({m_readAhead, kAnyCopy})) {
            break;
        }
        ++m_readAhead;
    }
}

bool FileBackupRun::ReadsBackEqual(size_t position) {
    HandAhead(position);
    for (;;) {
        switch (m_copied.ReadBackAt(position)) {
            case CopiedFiles::ReadBack::Equal:
                return true;
            case CopiedFiles::ReadBack::Differs:
                return false;
            case CopiedFiles::ReadBack::NotYet:
                // Behind the walk's place, and its read-back cut short or never made.
                if (m_readBack.stopped()) return false;
                if (Hand({position, kAnyCopy})) continue;
                break;
            case CopiedFiles::ReadBack::Asked:
                break;
        }
        AwaitOutcome();
    }
}

bool FileBackupRun::MayDelete(const std::string& drivePath, const platform::FindData& entry) {
    const std::optional<size_t> position = m_copied.Find(drivePath, entry);
    if (!position) {
        // Copied, and changed since: the copy is not of what is there now.
        if (m_copied.Recorded(drivePath, entry)) ++m_outcome.Kept(KeptReason::ChangedOnCard);
        return false;
    }
    if (!m_durable) {
        ++m_outcome.Kept(KeptReason::NotDurable);
        return false;
    }
    const bool equal = ReadsBackEqual(*position);
    // A stop inside the read-back leaves the file as the stop leaves the rest.
    if (!equal && !m_readBack.stopped()) ++m_outcome.Kept(KeptReason::ReadBackDiffers);
    return equal;
}

bool FileBackupRun::Delete(const platform::SearchHandle& search) {
    if (!m_drive) return false;
    const auto deleted = m_drive->DeleteFound(search);
    if (deleted) return true;
    // Through a mount the kernel's file system decides; on the raw card the card does.
    KeptReason why = KeptReason::DeleteFailed;
    if (deleted.error() == platform::FileError::ReadOnly) {
        why = KeptReason::ReadOnlyFile;
    } else if (!m_map.VolumeMountPoint(m_letter).empty()) {
        why = KeptReason::UnlinkRefused;
    }
    ++m_outcome.Kept(why);
    return false;
}
