#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"

namespace platform {

// The mode bits that let anyone write: a file without them is read-only.
inline constexpr unsigned kWriteBits = 0222;

// Host-side file operations (native paths with '/').
std::string CurrentDirectory();
// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
// The path with the symbolic links of its last part followed, up to where the
// chain ends or breaks (a dangling link gives the name it points to).
std::string FollowLinks(const std::string& path);
// One level; an existing folder is EEXIST (the callers do not look).
[[nodiscard]] Result<void, HostError> MakeDirectory(const std::string& path);
bool IsReadOnly(const std::string& path);
// Read-only clears every write bit; writable again gives the owner's bit back
// where no write bit is left, as umask 022 would.
[[nodiscard]] Result<void, HostError> SetReadOnly(const std::string& path, bool readOnly);
// fsync of a folder, so that a rename inside it is on stable storage.
[[nodiscard]] Result<void, HostError> SyncDirectory(const std::string& path);
// syncfs(2) of the file system that holds the path: data and names of every
// file on it reach stable storage, with the writeback errors reported.
[[nodiscard]] Result<void, HostError> SyncFileSystem(const std::string& path);

// True for anything at the path (a dangling link is nothing).
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Sets the last-write time, seconds since the epoch; the access time stays.
[[nodiscard]] Result<void, HostError> SetLastWriteTime(const std::string& path, int64_t seconds);

struct HostFileStatus {
    int64_t lastWriteTime = 0;  // seconds since the epoch
    uint64_t size = 0;
    bool readOnly = false;
    bool directory = false;
    std::string fullName;  // absolute, links resolved; the path itself where it does not resolve
};
[[nodiscard]] Result<HostFileStatus, HostError> FileStatus(const std::string& path);

// What a published file may take the place of.
enum class Replace {
    WritableFile,  // a writable file of that name goes
    Nothing,       // any file of that name stays
};

// Moves a finished file to its name without ever replacing a read-only file
// or a folder (also for root). What holds the name is judged at the moment it
// is replaced. The error is EEXIST where a file that must stay holds the
// name, EISDIR where a folder does.
[[nodiscard]] Result<void, HostError> PublishFile(const std::string& from, const std::string& to,
                                                  Replace replace = Replace::WritableFile);

// The inode of `path` when it lies on the same file system as `other`; none when
// either cannot be looked at or they lie apart.
std::optional<uint64_t> InodeOnFileSystemOf(const std::string& path, const std::string& other);

}  // namespace platform
