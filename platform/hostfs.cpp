/*
 * Thin wrappers over POSIX calls on native paths, most of them reducing the outcome to a bool. The
 * questions asked through stat follow symbolic links, so they answer for the target, and a path
 * that cannot be examined counts as a no. Nothing is kept between calls.
 */
#include "platform/hostfs.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Owns a descriptor for the length of one call.
struct ScopedFd {
    int fd;
    ~ScopedFd() {
        if (fd >= 0) close(fd);
    }
};

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

std::string CurrentDirectory() {
    // With a null buffer getcwd allocates the result by malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

// Judged by the mode bits and not by access(), which would let root write anyway: 0444 is
// read-only, 0644 is not.
bool IsReadOnly(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & kWriteBits) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    // Drops the file type and keeps the rest, set-id and sticky bits included. A 0664 file becomes
    // 0444 and comes back as 0644.
    mode_t mode = st.st_mode & 07777;
    // Giving write back restores the owner's bit only, as umask 022 would.
    mode = readOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR);
    return chmod(path.c_str(), mode) == 0;
}

bool SyncDirectory(const std::string& path) {
    ScopedFd dir{open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return dir.fd >= 0 && fsync(dir.fd) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSize(const std::string& path, uint64_t& size) {
    struct stat st {};
    // On failure size is left as the caller had it.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool SyncFile(const std::string& path) {
    ScopedFd file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    return file.fd >= 0 && fsync(file.fd) == 0;
}

bool SyncFile(int fd) {
    return fsync(fd) == 0;
}

bool SetLastWriteTime(const std::string& path, int64_t seconds) {
    // utimensat takes the access time first, then the modification time.
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace platform
