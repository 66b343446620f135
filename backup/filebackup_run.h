#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "backup/backupreport.h"
#include "backup/filebackup_copied.h"
#include "platform/copy/checksumlist.h"
#include "platform/copy/copybatch.h"
#include "platform/copy/readbackworker.h"
#include "platform/drivefiles.h"
#include "platform/files/drivesession.h"
#include "platform/udisks/udisksmount.h"

// One file backup's hold on its drive and its copies. Each pass opens the
// drive once (the delete pass anew, for writing, so it sees the card as it is
// now; where a file system has the volume mounted, for reading, and the files
// are deleted through that file system, which alone may write the device); the delete pass deletes
// nothing unless the volume is the one copied (the same size and boot sector, each file's entry
// where it was). In a move copies become durable in batches and all are on stable storage when the
// copy pass ends; they are remembered, and a file is deleted only when its
// copy reads back equal from the disk. A copy is read back as soon as its
// batch is synced and named, while the next files are copied, so that the
// disk's reads overlap the copying; the last ones are read back by the
// delete pass.
class FileBackupRun {
  public:
    // A move remembers at most recordLimit copies (the rest stay on the card).
    FileBackupRun(const platform::DriveMap& map, char letter, std::string destinationRoot,
                  bool move, size_t recordLimit = CopiedFiles::kDefaultLimit);

    // The copy pass: the drive opened for reading; the reason when it could not be.
    // Each copy asks `stop` between its pieces.
    [[nodiscard]] platform::Result<void, platform::FileError> BeginCopy(
        platform::StopProbe stop = {});
    // Starts the checksum list beside the drive's folder (its folders made);
    // the reason when it cannot be written.
    [[nodiscard]] std::optional<platform::HostError> BeginList();
    // Ends the copy pass: every copy made is in place (in a move, on stable
    // storage, the checksum list too). Stopped, no delete follows, so no
    // copy is read back.
    void EndCopy(bool stopped = false);
    // The checksum list could not be written whole: the reason.
    const std::optional<platform::HostError>& ListFailed() const { return m_listFailed; }
    enum class DeleteStart {
        Ready,
        Unavailable,  // the drive cannot be opened to delete: nothing is deleted
        OtherCard,    // not the volume that was copied: nothing is deleted
    };
    // What the passes did and why files were not copied or stayed: the
    // copy's counts, the first reason it met, each kept file under its reason.
    const BackupReport& Outcome() const { return m_outcome; }
    // The delete pass: the drive opened again, for writing unless it is mounted.
    DeleteStart BeginDelete();
    // Ends the delete pass: the deletes flushed to the card and the drive let
    // go. How many deletes did not reach the card (the flush failed).
    size_t EndDelete();

    // A search in the open pass; empty when the drive could not be opened.
    platform::SearchHandle FindFirst(const std::string& pattern, platform::FindData& found);
    // The search's next entry; false after the last.
    bool FindNext(const platform::SearchHandle& search, platform::FindData& found) const {
        return m_drive && m_drive->FindNext(search, found);
    }
    // Copies the file the search reported last (drivePath) to hostPath.
    void Copy(const platform::SearchHandle& search, const std::string& drivePath,
              const platform::FindData& entry, const std::string& hostPath);

    bool HoldsBelow(const std::string& driveFolder) const {
        return m_copied.HoldsBelow(driveFolder);
    }
    // A file copied in this run, unchanged since, whose copy is durable and
    // reads back equal; one that is not, and was copied, is counted where it stays.
    bool MayDelete(const std::string& drivePath, const platform::FindData& entry);
    // Deletes the file the search (of the delete pass) reported last; true
    // when it has left the card.
    bool Delete(const platform::SearchHandle& search);

    // True the first time a pass reaches this folder (by where it lies on the
    // card), so that folders linked from several entries are walked once.
    bool FirstVisit(const platform::FindData& folder);
    // Where the drive's files are read through a mount and `folder` lies in
    // that tree (in the same file system), the folder the walk must never
    // enter: its own output would be copied into itself.
    void KeepOut(const std::string& folder);
    bool KeptOut(const platform::FindData& folder) const;
    // The pass walks again from its start (after the count ahead of the copy):
    // what the walk before saw is not counted twice.
    void RestartWalk();
    // Entries the copy pass left out for their names.
    size_t UnsafeNames() const { return m_unsafeNames; }
    // Files kept on the card because their data is shared with another file:
    // copied only in part, or (in a move) the first of them.
    size_t SharedData() const { return m_shared; }
    // Files copied in a move beyond the records it keeps: they stay on the card.
    size_t BeyondRecords() const { return m_beyondRecords; }
    // Who held the card so that the delete pass could not begin ("" otherwise).
    const std::string& DeleteRefusal() const { return m_deleteRefusal; }

  private:
    // Opens the drive's session; where the raw device is refused for want of
    // rights and no file system has the volume mounted, through a mount of udisks2's.
    platform::Result<void, platform::FileError> OpenSession(platform::VolumeAccess access);
    platform::Result<void, platform::FileError> Open(platform::VolumeAccess access);
    void NoteFailure(const std::string& reason);
    std::string CopyFailureText(platform::FileError error) const;
    // Every recorded copy stays, for this reason.
    void KeepAll(KeptReason reason);
    KeptReason Unopened(platform::VolumeAccess access) const;
    void List(const std::string& hostPath, const platform::Digest& digest);
    void FinishList();
    // The copy pass's read-back: the copies settled so far handed to the
    // read-back's thread, a few for each copy made, and the outcomes come
    // back taken.
    void ReadBackSettled();
    struct Made {
        size_t position = 0;  // of the record
        size_t number = 0;    // of the copy in its batch's order; kAnyCopy in the delete pass
    };
    static constexpr size_t kAnyCopy = SIZE_MAX;
    bool Hand(const Made& made);
    void Apply(const platform::ReadBackWorker::Done& done);
    // Waits for the next outcome, asking the stop probe meanwhile.
    void AwaitOutcome();
    // The delete pass's: the copies from the walk's place on handed over.
    void HandAhead(size_t position);
    bool ReadsBackEqual(size_t position);
    // A record copied again later describes that copy now.
    bool Superseded(const Made& made) const;
    // A copy's outcome, counted in the order the copies were made (some by
    // the batch's helpers, later): its counts, its checksum line, its failure.
    struct CopyOutcome {
        std::string hostPath;
        platform::Result<platform::CopyReport, platform::FileError> report;
        std::string drivePath;
        platform::FindData entry;
        std::optional<size_t> number;  // in its batch's order, once held
    };
    void Count(CopyOutcome& outcome);
    // A move's copy, made whole: recorded, and read back once its batch is settled.
    void Remember(const CopyOutcome& outcome);
    // Counts the outcomes known, oldest first; with `wait`, all of them.
    void CountMade(bool wait);

    platform::DriveMap m_map;
    char m_letter;
    std::string m_destinationRoot;
    bool m_move;
    bool m_durable = false;              // the copy pass ended with every sync good
    std::optional<uint64_t> m_identity;  // of the card the copy pass began on
    std::set<uint32_t> m_visited;        // folder clusters the pass walked
    std::optional<uint64_t> m_keptOut;   // the inode of the folder KeepOut named
    size_t m_unsafeNames = 0;
    size_t m_unsafeBefore = 0;  // those a walk before the copy's saw
    size_t m_beyondRecords = 0;
    size_t m_shared = 0;
    bool m_copying = false;  // in the copy pass
    BackupReport m_outcome;
    std::string m_deleteRefusal;
    // Mounted through udisks2 where the raw device is refused; it outlives
    // every session, and what it mounted is unmounted with the run.
    std::unique_ptr<platform::UdisksMount> m_mount;
    std::unique_ptr<platform::DriveSession> m_drive;
    std::unique_ptr<platform::CopyBatch> m_batch;
    std::optional<platform::ChecksumListWriter> m_list;
    std::optional<platform::HostError> m_listFailed;
    CopiedFiles m_copied;
    platform::StopProbe m_stop;
    platform::ReadBackWorker m_readBack;
    size_t m_readAhead = 0;                       // the next copy the delete pass hands over
    std::deque<Made> m_unread;                    // copies of the copy pass not handed over yet
    std::deque<Made> m_handed;                    // handed over, in order, outcome not taken
    std::unordered_map<size_t, size_t> m_latest;  // record: its latest copy, while not read back
    std::deque<CopyOutcome> m_outcomes;           // copies not counted yet, in their order
};
