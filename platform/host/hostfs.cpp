/*
 * Answers questions about host paths and changes their modes, times and folders, mostly with a
 * system call or two whose errno becomes the HostError. The plain bool tests turn a failed stat
 * into false, so they cannot tell a missing path from an unreachable one. Nothing is remembered
 * between calls, and an answer may be out of date by the time it is used.
 */
#include "platform/host/hostfs.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/uniquefd.h"

namespace platform {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

bool ReadLink(const std::string& path, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target silently, so a completely filled buffer counts as failure. It
    // adds no terminating zero either, hence the explicit length below.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<size_t>(n));
    return true;
}

std::string FullName(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

}  // namespace

std::string CurrentDirectory() {
    // With a null buffer glibc allocates the result, which free must release.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // The root keeps its slash: "/x" lies in "/", not in an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    std::string target;
    // ReadLink fails on anything that is no link, which ends the walk; the hop limit stops a
    // cycle.
    for (int hop = 0; hop < kMaxLinks && ReadLink(at, target); ++hop) {
        // A relative target counts from the link's own folder: /a/l pointing to ../b becomes
        // /a/../b.
        at = target.starts_with('/') ? target : FolderOf(at).append("/").append(target);
    }
    return at;
}

Result<void, HostError> MakeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0) return LastHostError();
    return {};
}

bool IsReadOnly(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & kWriteBits) == 0;
}

Result<void, HostError> SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return LastHostError();
    const mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode & ~kWriteBits;
    // 0444 becomes 0644, while 0464 stays as it is because a write bit is left.
    if (!readOnly) wanted = (mode & kWriteBits) != 0 ? mode : (mode | S_IWUSR);
    // chmod is skipped when nothing changes, so a file of another owner that already fits gives no
    // error.
    if (wanted != mode && chmod(path.c_str(), wanted) != 0) return LastHostError();
    return {};
}

Result<void, HostError> SyncDirectory(const std::string& path) {
    UniqueFd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || fsync(dir.get()) != 0) return LastHostError();
    return {};
}

Result<void, HostError> SyncFileSystem(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid() || syncfs(fd.get()) != 0) return LastHostError();
    return {};
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<void, HostError> SetLastWriteTime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return LastHostError();
    return {};
}

Result<HostFileStatus, HostError> FileStatus(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return LastHostError();
    HostFileStatus status;
    status.lastWriteTime = st.st_mtime;
    status.size = static_cast<uint64_t>(st.st_size);
    status.readOnly = (st.st_mode & kWriteBits) == 0;
    status.directory = S_ISDIR(st.st_mode);
    status.fullName = FullName(path);
    return status;
}

std::optional<uint64_t> InodeOnFileSystemOf(const std::string& path, const std::string& other) {
    struct stat at {};
    struct stat beside {};
    if (stat(path.c_str(), &at) != 0 || stat(other.c_str(), &beside) != 0) return std::nullopt;
    // Inode numbers are unique within one file system only; across two they could match by chance.
    if (at.st_dev != beside.st_dev) return std::nullopt;
    return at.st_ino;
}

}  // namespace platform
