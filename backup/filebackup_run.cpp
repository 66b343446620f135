#include "backup/filebackup_run.h"

#include <algorithm>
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
    // Its small copies are made by helpers meanwhile.
    m_batch = m_move
                  ? std::make_unique<platform::CopyBatch>(platform::CopyDurability::StableStorage)
                  : std::make_unique<platform::CopyBatch>(platform::CopyDurability::Writeback,
                                                          CopyHelperThreads());
    m_batch->StopWhen(stop);
    m_readBack.StopWhen(std::move(stop));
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
    if (stopped) m_asked.clear();
    if (!m_durable) {
        NoteFailure("バックアップ先 " + m_destinationRoot + " への書き込みを確定できませんでした");
    }
    // The list is on the disk before any original is deleted.
    FinishList();
    // Their reads were started: checked now; the rest wait for the delete pass.
    while (!m_asked.empty()) CheckOldestAsked();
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
    CopyOutcome outcome{hostPath, m_drive->CopyFound(search, hostPath, false, m_batch.get())};
    // A plain backup's copies: counted in their order, once made.
    if (!m_outcomes.empty() || (outcome.report && outcome.report->pending)) {
        m_outcomes.push_back(std::move(outcome));
        CountMade(false);
        return;
    }
    Count(outcome);
    auto& report = outcome.report;
    if (!m_move || !report || !report->complete) return;
    if (const std::optional<size_t> position = m_copied.Add(drivePath, entry, hostPath, *report)) {
        NoteCopied(*position);
    } else {
        ++m_beyondRecords;
    }
    ReadBackSettled();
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

void FileBackupRun::NoteCopied(size_t position) {
    if (m_batch->taken() == 0) return;
    const Made made{position, m_batch->taken() - 1};
    m_unread.push_back(made);
    m_latest[made.position] = made.number;
}

bool FileBackupRun::Superseded(const Made& made) const {
    const auto it = m_latest.find(made.position);
    return it == m_latest.end() || it->second != made.number;
}

void FileBackupRun::ReadBackSettled() {
    // A batch settles all at once: its checks are spread over the copies that
    // follow (two for each, so the backlog shrinks), each read started long
    // before its check.
    for (int k = 0; k < 2; ++k) {
        AskSettled();
        // A settled copy that could not be asked for waits for the oldest check.
        const bool queueFull = !m_unread.empty() && m_unread.front().number < m_batch->settled();
        if (m_asked.empty() || !queueFull) return;
        CheckOldestAsked();
    }
    AskSettled();
}

void FileBackupRun::AskSettled() {
    while (!m_unread.empty() && m_unread.front().number < m_batch->settled()) {
        const Made next = m_unread.front();
        if (!Superseded(next)) {
            if (!m_readBack.Ahead(m_copied.HostPathAt(next.position),
                                  m_copied.At(next.position)->size)) {
                return;
            }
            m_asked.push_back(next);
        }
        m_unread.pop_front();
    }
}

void FileBackupRun::CheckOldestAsked() {
    const Made oldest = m_asked.front();
    m_asked.pop_front();
    // Copied again since it was asked for: the record awaits that copy's check.
    if (Superseded(oldest)) return;
    m_latest.erase(oldest.position);
    const bool equal = m_readBack.ReadsBackEqual(m_copied.HostPathAt(oldest.position),
                                                 m_copied.At(oldest.position)->written());
    // Cut short by a stop: not known to differ.
    if (!equal && m_readBack.stopped()) return;
    m_copied.SetReadBack(oldest.position,
                         equal ? CopiedFiles::ReadBack::Equal : CopiedFiles::ReadBack::Differs);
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
    bool equal = false;
    switch (m_copied.ReadBackAt(*position)) {
        case CopiedFiles::ReadBack::Equal:
            return true;
        case CopiedFiles::ReadBack::Differs:
            break;
        case CopiedFiles::ReadBack::NotYet:
            ReadAhead(*position);
            equal = m_readBack.ReadsBackEqual(m_copied.HostPathAt(*position),
                                              m_copied.At(*position)->written());
            break;
    }
    // A stop inside the read-back leaves the file as the stop leaves the rest.
    if (!equal && !m_readBack.stopped()) ++m_outcome.Kept(KeptReason::ReadBackDiffers);
    return equal;
}

void FileBackupRun::ReadAhead(size_t position) {
    // The walk passed over some copies: their reads would come too late.
    m_readAhead = std::max(m_readAhead, position);
    while (const CopiedFiles::Copy* next = m_copied.At(m_readAhead)) {
        // Those the copy pass read back need no second read.
        if (m_copied.ReadBackAt(m_readAhead) == CopiedFiles::ReadBack::NotYet &&
            !m_readBack.Ahead(m_copied.HostPathAt(m_readAhead), next->size)) {
            break;
        }
        ++m_readAhead;
    }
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
