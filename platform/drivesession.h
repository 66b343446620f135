#pragma once

#include <memory>
#include <string>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/drivemap.h"
#include "platform/rawvolume.h"
#include "platform/result.h"

namespace platform {

namespace fat {
class ClusterClaims;
class MountedDrive;
}  // namespace fat
namespace exfat {
class ExfatDrive;
}  // namespace exfat
class MountedTree;

// A drive's volume opened and mounted once for a whole walk (the raw device
// stays exclusive while the session lives): the one way into a drive's files.
// Searches made here let their entries be copied and deleted without a second
// lookup; they must not outlive it. Deletes are gathered and written out
// together; Flush puts them on the device's stable storage, as does the close.
// Where a file system has the volume mounted, a session opened for reading
// searches, copies and deletes found entries through that file system (the
// kernel's view, the one writer of the device meanwhile); the raw device is
// only read, through a shared open, for its identity and the by-path calls.
class DriveSession {
  public:
    [[nodiscard]] static Result<std::unique_ptr<DriveSession>, FileError> Open(const DriveMap& map,
                                                                               char letter,
                                                                               VolumeAccess access);
    ~DriveSession();
    DriveSession(const DriveSession&) = delete;
    DriveSession& operator=(const DriveSession&) = delete;

    // As FindFirstFileA, for a folder of this session's drive.
    SearchHandle FindFirst(const std::string& pattern, FindData& found);
    // Copies the file the search reported last. Into a batch: sealed under a
    // temporary name, durable and in place once the batch is published (the
    // report is complete, not yet verified). Without: as CopyFileA. A file
    // whose chain runs into clusters this session copied before is copied
    // only up to them (shared, never complete).
    Result<CopyReport, FileError> CopyFound(const SearchHandle& search,
                                            const std::string& destination, bool failIfExists,
                                            CopyBatch* batch);
    // Deletes the file the search reported last (the session must be open
    // for Write, or read a mounted tree); NotFound when its entry is no
    // longer as the search read it.
    Result<void, FileError> DeleteFound(const SearchHandle& search);

    // The same by a path of this drive ("E:\\DCIM\\IMG_0001.JPG"), looked up
    // from the root.
    Result<CopyReport, FileError> CopyFile(const std::string& path, const std::string& destination,
                                           bool failIfExists);
    Result<void, FileError> DeleteFile(const std::string& path);
    // Writes (or with an empty text removes) the volume label, flushed at once.
    Result<void, FileError> SetLabel(const std::string& label);

    // Puts the deletes made so far on the device's stable storage.
    Result<void, FileError> Flush();
    // Deletes that took but may not have reached the device: after a failed
    // Flush, these are the ones that may still be on the card.
    size_t UnwrittenDeletes() const { return m_unwrittenDeletes; }

    // Whether the data of the entry at this place (FindData::entryOffset) is
    // shared with another entry that was copied: it must stay on the card.
    bool SharesData(uint64_t entryOffset) const;
    // Entries its searches left out because of their names.
    size_t UnsafeNamesSeen() const { return m_unsafeNames; }
    // A digest of the volume's size and boot sector (its serial, label and
    // layout): a card put in its place shows as another digest.
    Result<uint64_t, FileError> Identity();

  private:
    DriveSession(char letter, std::unique_ptr<fat::MountedDrive> drive,
                 std::unique_ptr<exfat::ExfatDrive> exfat, std::unique_ptr<MountedTree> tree);
    Result<void, FileError> Counted(Result<void, FileError> deleted);
    bool WritesHeld() const;

    char m_letter;
    std::unique_ptr<fat::MountedDrive> m_drive;  // a FAT volume, or
    std::unique_ptr<exfat::ExfatDrive> m_exfat;  // an exFAT one
    std::unique_ptr<MountedTree> m_tree;         // the mounted file system's view, where it is read
    std::shared_ptr<const void> m_token;         // what its searches remember it by
    bool m_unflushed = false;
    size_t m_unwrittenDeletes = 0;
    std::unique_ptr<fat::ClusterClaims> m_claims;
    size_t m_unsafeNames = 0;
};

}  // namespace platform
