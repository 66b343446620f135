/*
 * Opens and works on host files through POSIX descriptors, turning failures into HostError values.
 * Open first tries an exclusive create and lets CheckWritable judge a file that already existed.
 * Read and Write loop over partial transfers. After Close has given up the descriptor, Read, Write
 * and Sync answer EBADF.
 */
#include "platform/host/hostfile.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostfs.h"

namespace platform {
namespace {

int OpenFlagsFor(HostAccess access) {
    switch (access) {
        case HostAccess::Write:
            return O_WRONLY | O_CLOEXEC;
        case HostAccess::ReadWrite:
            return O_RDWR | O_CLOEXEC;
        case HostAccess::Read:
            break;
    }
    return O_RDONLY | O_CLOEXEC;
}

// Root may open a read-only file for writing; the attribute still forbids it.
// Truncates for create once the file is known to be writable.
Result<void, HostError> CheckWritable(int fd, bool writes, bool create) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return LastHostError();
    // Devices, pipes and the like pass untouched: the mode test and the truncation are for regular
    // files alone.
    if (!S_ISREG(st.st_mode)) return {};
    if (writes && (st.st_mode & kWriteBits) == 0) return HostError{EACCES};
    // Comes after the mode test, so a refused file keeps its contents; O_TRUNC in the open would
    // have emptied it already.
    if (create && ftruncate(fd, 0) != 0) return LastHostError();
    return {};
}

// Takes the outcome of a call just made: errno must still be that call's, so nothing may run in
// between.
Result<void, HostError> Done(bool ok) {
    if (!ok) return LastHostError();
    return {};
}

}  // namespace

Result<HostFile, HostError> HostFile::Open(const std::string& path, HostAccess access,
                                           bool create) {
    const int flags = OpenFlagsFor(access);
    // A file made by this open is ours to write whatever its mode says.
    UniqueFd fd(create ? open(path.c_str(), flags | O_CREAT | O_EXCL, 0666) : -1);
    if (fd.valid()) return HostFile(std::move(fd));
    // EEXIST alone falls through to the plain open; other errors, such as a missing folder, end
    // here.
    if (create && errno != EEXIST) return LastHostError();
    fd = UniqueFd(open(path.c_str(), flags));
    if (!fd.valid()) return LastHostError();
    ZLV_TRY(CheckWritable(fd.get(), create || access != HostAccess::Read, create));
    return HostFile(std::move(fd));
}

Result<size_t, HostError> HostFile::Read(void* buffer, size_t count) {
    if (!IsOpen()) return HostError{EBADF};
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(m_fd.get(), bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastHostError();
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

Result<void, HostError> HostFile::Write(const void* data, size_t count) {
    if (!IsOpen()) return HostError{EBADF};
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = write(m_fd.get(), bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastHostError();
        // Going on after a write that placed nothing could loop for ever, so it counts as a full
        // disk.
        if (n == 0) return HostError{ENOSPC};
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return {};
}

Result<void, HostError> HostFile::Sync() {
    if (!IsOpen()) return HostError{EBADF};
    return Done(fsync(m_fd.get()) == 0);
}

void HostFile::StartWriteback() {
    if (IsOpen()) sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

Result<void, HostError> HostFile::MakeReadOnly() {
    struct stat st {};
    if (fstat(m_fd.get(), &st) != 0) return LastHostError();
    // The mask drops the file type bits that fstat reports too: 0100644 becomes 0644, then 0444.
    return SetMode(st.st_mode & 07777 & ~kWriteBits);
}

Result<void, HostError> HostFile::SetLastWriteTime(int64_t seconds) {
    const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(seconds), 0}};
    return Done(futimens(m_fd.get(), times) == 0);
}

Result<void, HostError> HostFile::SetMode(unsigned mode) {
    return Done(fchmod(m_fd.get(), static_cast<mode_t>(mode)) == 0);
}

Result<void, HostError> HostFile::Close() {
    if (!IsOpen()) return {};
    // release() empties m_fd even when close fails, so the descriptor is not closed twice and a
    // second Close returns success.
    return Done(close(m_fd.release()) == 0);
}

}  // namespace platform
