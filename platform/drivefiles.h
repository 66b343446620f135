#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/copy/digest.h"
#include "platform/drivemap.h"
#include "platform/fat/records.h"
#include "platform/result.h"

// Windows' file functions for paths on a drive ("E:\\DCIM\\IMG_0001.JPG"),
// served by the FAT engine over the drive's raw volume, each through a drive
// session of its own. Host paths (native, with '/') are accepted as copy
// destinations.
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
    NoDrive,     // the drive's volume could not be opened
    NotFat,      // the volume holds no FAT file system the engine reads
    NotFound,    // no such file or folder on the volume
    Damaged,     // the volume's structures are inconsistent (loop, out of range)
    UnsafeName,  // a name that cannot be used on the host ('/', "..", NUL)
    ReadOnly,    // the file carries the read-only attribute
    Exists,      // the destination exists and must not be replaced
    DeviceIo,    // the device failed
    HostIo,      // the host file system failed (full, no permission)
    Mismatch,    // the copy read back differs from the source
    VolumeFull,  // no room on the volume for a new entry
};
std::string DescribeFileError(FileError e);

struct FindData {
    std::string name;         // UTF-8, the long name when there is one
    uint32_t attributes = 0;  // FILE_ATTRIBUTE_*
    uint64_t size = 0;
    int64_t lastWriteTime = 0;  // seconds since the epoch; the FAT stamp is read as local time
    uint32_t firstCluster = 0;  // where its data (or folder) starts on the volume
    uint64_t entryOffset = 0;   // where its short entry lies on the volume: which entry it is
};

class DriveSearch;  // the entries of one folder, read when the search starts
struct DriveSearchDeleter {
    void operator()(DriveSearch* s) const;
};
using SearchHandle = std::unique_ptr<DriveSearch, DriveSearchDeleter>;

// pattern: a drive folder followed by "*" ("E:\\*", "E:\\DCIM\\*"). Returns an
// empty handle when the folder cannot be searched or holds no entry; "." and
// ".." of subfolders are reported as Windows does.
SearchHandle FindFirstFileA(const DriveMap& map, const std::string& pattern, FindData& found);
bool FindNextFileA(const SearchHandle& search, FindData& found);
void FindClose(SearchHandle& search);

struct CopyReport {
    uint64_t bytes = 0;
    bool verified = false;  // on stable storage and read back equal to the source
    bool complete = false;  // the whole file was read and written
    Digest digest;          // of the bytes read from the card
    bool shared = false;    // its chain runs into clusters copied before: copied short
};

// Copies a file of a drive to a host path through a temporary name in the
// destination folder and a rename; the last-write time is kept, the read-only
// attribute becomes a mode without write bits. An existing read-only
// destination is never replaced. A chain shorter than the file's size gives a
// short copy that is not verified; callers delete a source only when verified.
Result<CopyReport, FileError> CopyFileA(const DriveMap& map, const std::string& source,
                                        const std::string& destination, bool failIfExists);

// Removes a file of a drive: its long-name and short entries and its cluster
// chain in every FAT. A read-only file is refused.
Result<void, FileError> DeleteFileA(const DriveMap& map, const std::string& path);

// Writes (or with an empty text removes) the volume label of a drive.
Result<void, FileError> SetVolumeLabelA(const DriveMap& map, char letter, const std::string& label);

}  // namespace platform
