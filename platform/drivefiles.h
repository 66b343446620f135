#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/block/deviceerror.h"
#include "platform/fileattributes.h"
#include "platform/sys/digest.h"

// What a drive's files are told by, whichever engine reads the volume: the
// entries a search reports, why an operation failed, what a copy did.
namespace platform {

// Windows reports a file's attributes as the FAT stores them.
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = fat::kReadOnly,
    FILE_ATTRIBUTE_HIDDEN = fat::kHidden,
    FILE_ATTRIBUTE_SYSTEM = fat::kSystem,
    FILE_ATTRIBUTE_DIRECTORY = fat::kDirectory,
    FILE_ATTRIBUTE_ARCHIVE = fat::kArchive,
};

// Why a file operation failed.
enum class FileError {
    NoDrive,         // the drive's volume could not be opened
    NotFat,          // the volume holds no FAT file system the engine reads
    NotFound,        // no such file or folder on the volume
    Damaged,         // the volume's structures are inconsistent (loop, out of range)
    UnsafeName,      // a name that cannot be used on the host ('/', "..", NUL)
    ReadOnly,        // the file carries the read-only attribute
    Exists,          // the destination exists and must not be replaced
    DeviceIo,        // the device failed otherwise
    DeviceGone,      // the device or its medium went away (a card pulled out)
    DeviceReadOnly,  // the medium takes no writes (a locked card)
    DeviceBusy,      // another holder has the volume
    HostIo,          // the host file system failed (full, no permission)
    Mismatch,        // the copy read back differs from the source
    VolumeFull,      // no room on the volume for a new entry
    Stopped,         // the run asked for its end in the middle: nothing was done
};
// The error a device failure is to a file operation.
FileError FileErrorOf(DeviceError e);
// The words of the boxes the user reads; a device's reason is followed by
// the system's own words for it, on a line of their own.
std::string DescribeFileError(FileError e);

struct FindData {
    std::string name;         // UTF-8, the long name when there is one
    uint32_t attributes = 0;  // FILE_ATTRIBUTE_*
    uint64_t size = 0;
    int64_t lastWriteTime = 0;  // seconds since the epoch; the FAT stamp is read as local time
    uint32_t firstCluster = 0;  // where its data (or folder) starts on the volume
    uint64_t entryOffset = 0;   // where its short entry lies on the volume: which entry it is
};

struct CopyReport {
    uint64_t bytes = 0;
    bool verified = false;  // on stable storage and read back equal to the source
    bool complete = false;  // the whole file was read and written
    Digest digest;          // of the bytes read from the card
    bool shared = false;    // its chain runs into clusters copied before: copied short
    bool pending = false;   // made by a helper: its outcome comes from the batch (TakeMade)
};

// The entries of one folder of a drive, taken when the search started, in the
// form of the engine that read them. A search remembers its session weakly,
// so a closed session is never mistaken for a new one, and the entry it
// reported last can be copied or deleted without looking its path up again.
class DriveSearch {
  public:
    explicit DriveSearch(std::weak_ptr<const void> session) : m_session(std::move(session)) {}
    virtual ~DriveSearch() = default;
    DriveSearch(const DriveSearch&) = delete;
    DriveSearch& operator=(const DriveSearch&) = delete;

    // The next entry; false after the last.
    virtual bool Next(FindData& found) = 0;
    // Made in `session`, which is still open.
    bool MadeIn(const std::shared_ptr<const void>& session) const {
        return session && m_session.lock() == session;
    }

  private:
    std::weak_ptr<const void> m_session;
};
using SearchHandle = std::unique_ptr<DriveSearch>;

}  // namespace platform
