#include "platform/host/hostreader.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<HostReader, int> HostReader::Open(const std::string& path) {
    // O_NONBLOCK: a FIFO of the name must not hang the open; a regular file ignores it.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return errno;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // The kernel reads further ahead for a file read from start to end.
    (void)posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return HostReader(std::move(fd), static_cast<uint64_t>(st.st_size));
}

Result<size_t, int> HostReader::ReadAt(uint64_t offset, void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(m_fd.get(), static_cast<char*>(buffer) + done, count - done,
                                static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

Result<size_t, int> HostReader::Read(void* buffer, size_t count) {
    Result<size_t, int> r = ReadAt(m_position, buffer, count);
    if (r) m_position += r.value();
    return r;
}

}  // namespace platform
