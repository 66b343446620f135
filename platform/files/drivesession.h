#pragma once

#include <memory>
#include <string>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/drivemap.h"
#include "platform/files/volumefiles.h"
#include "platform/rawvolume.h"
#include "platform/result.h"

namespace platform {

// A drive's volume opened and mounted once for a whole walk (the raw device
// stays exclusive while the session lives): the one way into a drive's files.
// Its VolumeFiles are chosen as it opens: where a file system has the volume
// mounted, a session opened for reading searches, copies and deletes through
// that file system; otherwise the FAT engine reads the raw device. Searches
// made here let their entries be copied and deleted without a second lookup;
// they must not outlive it. Deletes are gathered and written out together;
// Flush puts them on the device's stable storage, as does the close.
class DriveSession {
  public:
    [[nodiscard]] static Result<std::unique_ptr<DriveSession>, FileError> Open(const DriveMap& map,
                                                                               char letter,
                                                                               VolumeAccess access);
    ~DriveSession();
    DriveSession(const DriveSession&) = delete;
    DriveSession& operator=(const DriveSession&) = delete;

    // pattern: a folder of this session's drive followed by "*" ("E:\\*",
    // "E:\\DCIM\\*"). Empty when the folder cannot be searched or holds no
    // entry; "." and ".." of subfolders are reported as Windows does.
    SearchHandle FindFirst(const std::string& pattern, FindData& found);
    // The search's next entry; false after the last.
    bool FindNext(const SearchHandle& search, FindData& found) const;
    // Copies the file the search reported last. Into a batch: sealed under a
    // temporary name, durable and in place once the batch is published (the
    // report is complete, not yet verified). Without: synced into place and
    // read back (verified). A file whose chain runs into clusters this session
    // copied before is copied only up to them (shared, never complete).
    Result<CopyReport, FileError> CopyFound(const SearchHandle& search,
                                            const std::string& destination, bool failIfExists,
                                            CopyBatch* batch);
    // Deletes the file the search reported last (the session must be open
    // for Write, or read a mounted tree); NotFound when its entry is no
    // longer as the search read it.
    Result<void, FileError> DeleteFound(const SearchHandle& search);
    // Writes (or with an empty text removes) the volume label, flushed at once.
    Result<void, FileError> SetLabel(const std::string& label) { return m_files->SetLabel(label); }

    // Puts the deletes made so far on the device's stable storage.
    Result<void, FileError> Flush();
    // Deletes that took but may not have reached the device: after a failed
    // Flush, these are the ones that may still be on the card.
    size_t UnwrittenDeletes() const { return m_files->UnwrittenDeletes(); }

    // Whether the data of the entry at this place (FindData::entryOffset) is
    // shared with another entry that was copied: it must stay on the card.
    bool SharesData(uint64_t entryOffset) const { return m_files->SharesData(entryOffset); }
    // Entries its searches left out because of their names.
    size_t UnsafeNamesSeen() const { return m_unsafeNames; }
    // A digest of the volume's size and boot sector (its serial, label and
    // layout): a card put in its place shows as another digest.
    Result<uint64_t, FileError> Identity() { return m_files->Identity(); }

  private:
    DriveSession(char letter, std::unique_ptr<VolumeFiles> files);
    // The search when this session made it; null otherwise.
    const DriveSearch* Own(const SearchHandle& search) const;

    char m_letter;
    std::unique_ptr<VolumeFiles> m_files;
    std::shared_ptr<const void> m_token;  // what its searches remember it by
    bool m_unflushed = false;
    size_t m_unsafeNames = 0;
};

// Writes (or with an empty text removes) the volume label of a drive, through
// a session of its own.
Result<void, FileError> SetVolumeLabelA(const DriveMap& map, char letter, const std::string& label);

}  // namespace platform
