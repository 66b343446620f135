#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Host-side file operations (native paths with '/').
std::string CurrentDirectory();
// One level; false when it could not be made (an existing folder is false too,
// the callers do not look).
bool MakeDirectory(const std::string& path);
bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
// fsync of a folder, so that a rename inside it is on stable storage.
bool SyncDirectory(const std::string& path);
// syncfs(2) of the file system that holds the path: data and names of every
// file on it reach stable storage, with the writeback errors reported.
bool SyncFileSystem(const std::string& path);

// True for anything at the path (a dangling link is nothing).
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// False when there is no such regular file.
bool FileSize(const std::string& path, uint64_t& size);
// rename(2): replaces an existing destination atomically.
bool RenameFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// fsync of a file's data and metadata.
bool SyncFile(const std::string& path);
bool SyncFile(int fd);
// Sets the last-access and last-write time, seconds since the epoch.
bool SetLastWriteTime(const std::string& path, int64_t seconds);

}  // namespace platform

namespace platform {

// Moves a finished file to its name without ever replacing a read-only file
// (also for root); a writable file of that name is replaced. 0 on success,
// else an errno value (EEXIST: a read-only file holds the name).
int PublishFile(const std::string& from, const std::string& to);

}  // namespace platform
