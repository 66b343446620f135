/*
 * Opens or creates the lock file and tries once, without waiting, for an exclusive flock. The
 * constructor relies on member order: m_path must be built before m_fd opens it. Take then sets
 * the state, and the lock lasts while m_fd is open.
 */
#include "platform/session/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

InstanceLock::InstanceLock(const std::string& directory)
    : m_path(directory.empty() || directory.back() == '/' ? directory + kFileName
                                                          : directory + "/" + kFileName),
      m_fd(open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644)) {
    Take();
}

void InstanceLock::Take() {
    if (!m_fd.valid()) {
        // errno is still the one from the open in the constructor's initializer list.
        m_error = errno;
        return;
    }
    // A fifo or device under our name would lock nothing the next start sees.
    struct stat st {};
    if (fstat(m_fd.get(), &st) != 0) {
        m_error = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = EINVAL;
        return;
    }
    if (flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Taken;
        return;
    }
    m_error = errno;
    // Other errors leave the state at its initial Failed.
    if (m_error == EWOULDBLOCK) m_state = State::HeldElsewhere;
}

}  // namespace platform
