/*
 * Closes, replaces and gives up a single descriptor, with -1 for none held, and sorts errno values
 * into device errors.
 */
#include "platform/sys/uniquefd.h"

#include <unistd.h>
#include <cerrno>

namespace platform {

UniqueFd::~UniqueFd() {
    if (m_fd >= 0) close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Moving onto itself would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

DeviceError DeviceErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        // open with O_NOFOLLOW gives ELOOP when the name is a symbolic link.
        case ELOOP:
            return DeviceError::NoEntry;
        case ENXIO:
        case ENODEV:
            return DeviceError::Gone;
        case ENOMEDIUM:
            return DeviceError::NoMedium;
        case EBUSY:
        case EWOULDBLOCK:
            return DeviceError::Busy;
        case EACCES:
        case EPERM:
            return DeviceError::Access;
        case EROFS:
            return DeviceError::ReadOnly;
        case ENOSPC:
            return DeviceError::NoSpace;
        default:
            return DeviceError::Io;
    }
}

}  // namespace platform
