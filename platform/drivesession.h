#pragma once

#include <memory>
#include <string>

#include "platform/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/rawvolume.h"
#include "platform/result.h"

namespace platform {

namespace fat {
class MountedDrive;
}

// A drive's volume opened and mounted once for a whole walk (the raw device
// stays exclusive while the session lives). Searches made here let their
// entries be copied without a second lookup; they must not outlive it.
class DriveSession {
  public:
    static Result<std::unique_ptr<DriveSession>, FileError> Open(char letter, VolumeAccess access);
    ~DriveSession();
    DriveSession(const DriveSession&) = delete;
    DriveSession& operator=(const DriveSession&) = delete;

    // As FindFirstFileA, for a folder of this session's drive.
    SearchHandle FindFirst(const std::string& pattern, FindData& found);
    // Copies the file the search reported last. Into a batch: sealed under a
    // temporary name, durable and in place once the batch is published (the
    // report is complete, not yet verified). Without: as CopyFileA.
    Result<CopyReport, FileError> CopyFound(const SearchHandle& search,
                                            const std::string& destination, bool failIfExists,
                                            CopyBatch* batch);
    // As DeleteFileA (the session must be open for Write), except that the
    // device is flushed once by Flush or when the session closes.
    Result<bool, FileError> DeleteFile(const std::string& path);
    // Puts the deletes made so far on the device's stable storage.
    bool Flush();

  private:
    DriveSession(char letter, std::unique_ptr<fat::MountedDrive> drive);

    char m_letter;
    std::unique_ptr<fat::MountedDrive> m_drive;
    std::shared_ptr<const void> m_token;  // what its searches remember it by
    bool m_unflushed = false;
};

}  // namespace platform
