#include "backup/filebackup_run.h"

#include <algorithm>
#include <optional>
#include <tuple>

FileBackupRun::FileBackupRun(const platform::DriveMap& map, char letter,
                             std::string destinationRoot, bool move, size_t recordLimit)
    : m_map(map),
      m_letter(letter),
      m_destinationRoot(std::move(destinationRoot)),
      m_move(move),
      m_copied(m_destinationRoot, recordLimit) {}

platform::Result<void, platform::FileError> FileBackupRun::Open(platform::VolumeAccess access) {
    m_drive.reset();  // the device is exclusive: the last pass lets go first
    m_drive = ZLV_TRY(platform::DriveSession::Open(m_map, m_letter, access));
    return {};
}

platform::Result<void, platform::FileError> FileBackupRun::BeginCopy() {
    m_visited.clear();
    auto opened = Open(platform::VolumeAccess::Read);
    if (opened && m_move) {
        auto identity = m_drive->Identity();
        if (identity) m_identity = *identity;
    }
    // A move deletes the originals, so it waits for the disk; a plain backup
    // leaves them on the card and its copies to the kernel's writeback.
    m_batch = std::make_unique<platform::CopyBatch>(m_move ? platform::CopyDurability::StableStorage
                                                           : platform::CopyDurability::Writeback);
    return opened;
}

void FileBackupRun::EndCopy() {
    m_durable = m_batch->Finish(m_destinationRoot);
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
    if (!m_identity || !Open(access)) return DeleteStart::Unavailable;
    auto now = m_drive->Identity();
    if (!now) {
        m_drive.reset();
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

void FileBackupRun::RestartWalk() {
    m_visited.clear();
    m_unsafeBefore = m_drive ? m_drive->UnsafeNamesSeen() : 0;
}

size_t FileBackupRun::EndDelete() {
    size_t unwritten = 0;
    // Deletes are gathered: those the failed flush held never counted as moved.
    if (m_drive && !m_drive->Flush()) unwritten = m_drive->UnwrittenDeletes();
    m_drive.reset();
    return unwritten;
}

platform::SearchHandle FileBackupRun::FindFirst(const std::string& pattern,
                                                platform::FindData& found) {
    if (!m_drive) return platform::SearchHandle();
    return m_drive->FindFirst(pattern, found);
}

void FileBackupRun::Copy(const platform::SearchHandle& search, const std::string& drivePath,
                         const platform::FindData& entry, const std::string& hostPath) {
    if (!m_drive || !m_batch) return;
    auto report = m_drive->CopyFound(search, hostPath, false, m_batch.get());
    if (report && report->shared) ++m_shared;
    if (!m_move || !report || !report->complete) return;
    if (const std::optional<size_t> position = m_copied.Add(drivePath, entry, hostPath, *report)) {
        NoteCopied(*position);
    } else {
        ++m_beyondRecords;
    }
    ReadBackSettled();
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
    m_copied.SetReadBack(oldest.position,
                         equal ? CopiedFiles::ReadBack::Equal : CopiedFiles::ReadBack::Differs);
}

bool FileBackupRun::MayDelete(const std::string& drivePath, const platform::FindData& entry) {
    const std::optional<size_t> position = m_copied.Find(drivePath, entry);
    if (!m_durable || !position) return false;
    switch (m_copied.ReadBackAt(*position)) {
        case CopiedFiles::ReadBack::Equal:
            return true;
        case CopiedFiles::ReadBack::Differs:
            return false;
        case CopiedFiles::ReadBack::NotYet:
            break;
    }
    ReadAhead(*position);
    return m_readBack.ReadsBackEqual(m_copied.HostPathAt(*position),
                                     m_copied.At(*position)->written());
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
    return m_drive && m_drive->DeleteFound(search).ok();
}
