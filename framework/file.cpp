#include "framework/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

int OpenFlagsFor(UINT flags) {
    int open = O_CLOEXEC;
    switch (flags & 3) {
        case CFile::modeWrite:
            open |= O_WRONLY;
            break;
        case CFile::modeReadWrite:
            open |= O_RDWR;
            break;
        default:
            open |= O_RDONLY;
            break;
    }
    return open;
}

bool Writes(UINT flags) {
    return (flags & 3) != CFile::modeRead || (flags & CFile::modeCreate);
}

// Root may open a read-only file for writing; the attribute still forbids it.
// Truncates for modeCreate once the file is known to be writable.
bool CheckWritable(int fd, UINT flags, int& error) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) return true;
    if (Writes(flags) && (st.st_mode & kWriteBits) == 0) {
        error = EACCES;
        return false;
    }
    if ((flags & CFile::modeCreate) != 0 && ftruncate(fd, 0) != 0) {
        error = errno;
        return false;
    }
    return true;
}

std::string FullName(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

}  // namespace

CFile::~CFile() {
    Close();
}

BOOL CFile::Open(const std::string& path, UINT flags) {
    Close();
    m_errno = 0;
    const int base = OpenFlagsFor(flags) & ~O_CREAT;
    // A file made by this open is ours to write whatever its mode says.
    int fd = (flags & modeCreate) != 0 ? ::open(path.c_str(), base | O_CREAT | O_EXCL, 0666) : -1;
    const bool created = fd >= 0;
    if (!created && ((flags & modeCreate) == 0 || errno == EEXIST)) fd = ::open(path.c_str(), base);
    if (fd < 0) {
        m_errno = errno;
        return FALSE;
    }
    if (!created && !CheckWritable(fd, flags, m_errno)) {
        ::close(fd);
        return FALSE;
    }
    m_fd = fd;
    m_path = path;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    auto* bytes = static_cast<char*>(buffer);
    UINT done = 0;
    while (m_fd >= 0 && done < count) {
        const ssize_t n = ::read(m_fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) m_errno = errno;
        if (n <= 0) break;
        done += static_cast<UINT>(n);
    }
    if (m_fd < 0) m_errno = EBADF;
    return done;
}

BOOL CFile::Write(const void* buffer, UINT count) {
    if (m_fd < 0) {
        m_errno = EBADF;
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_errno = n < 0 ? errno : ENOSPC;
            return FALSE;
        }
        done += static_cast<UINT>(n);
    }
    return TRUE;
}

BOOL CFile::Sync() {
    if (m_fd < 0 || fsync(m_fd) != 0) {
        m_errno = m_fd < 0 ? EBADF : errno;
        return FALSE;
    }
    return TRUE;
}

void CFile::StartWriteback() {
    // Only a hint: the later Sync still decides whether the data is safe.
    if (m_fd >= 0) sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void CFile::Close() {
    if (m_fd < 0) return;
    if (::close(m_fd) != 0) m_errno = errno;
    m_fd = -1;
}

std::string CFile::LastErrorText() const {
    return std::strerror(m_errno);
}

BOOL CFile::GetStatus(const std::string& path, CFileStatus& status) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FALSE;
    status.m_mtime = st.st_mtime;
    status.m_size = static_cast<uint64_t>(st.st_size);
    status.m_attribute = (st.st_mode & kWriteBits) == 0 ? readOnly : normal;
    if (S_ISDIR(st.st_mode)) status.m_attribute |= directory;
    status.m_szFullName = FullName(path);
    return TRUE;
}

// Sets the modification time (when given) and the read-only attribute as the
// write bits of the mode.
BOOL CFile::SetStatus(const std::string& path, const CFileStatus& status) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FALSE;
    if (status.m_mtime != 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {static_cast<time_t>(status.m_mtime), 0}};
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return FALSE;
    }
    const bool readOnlyWanted = (status.m_attribute & readOnly) != 0;
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = readOnlyWanted ? (mode & ~kWriteBits)
                                         : ((mode & kWriteBits) != 0 ? mode : (mode | S_IWUSR));
    return wanted == mode || chmod(path.c_str(), wanted) == 0 ? TRUE : FALSE;
}
