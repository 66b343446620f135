/*
 * Opens the lock file and tries a non-blocking exclusive flock on it, recording whether another
 * holder was found.
 */
#include "platform/sys/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform {

InstanceLock::InstanceLock(const std::string& directory)
    : m_path(directory.empty() || directory.back() == '/' ? directory + kFileName
                                                          : directory + "/" + kFileName),
      m_fd(open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644)) {
    if (!m_fd.valid()) return;
    if (flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) return;
    // Any other flock failure, such as ENOLCK, still counts as taken.
    m_taken = errno != EWOULDBLOCK;
}

}  // namespace platform
