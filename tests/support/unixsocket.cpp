/*
 * Binds a SOCK_SEQPACKET socket to a path; a failure at any step leaves m_fd at -1.
 */
#include "tests/support/unixsocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace testsupport {

UnixSocket::UnixSocket(const std::string& path, bool listens) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The ending zero needs room too: with the 108 bytes of sun_path on Linux, 107 characters fit
    // and 108 are refused.
    if (path.size() >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    // bind fails when the path exists, so a file left by an earlier socket must be removed first.
    const bool ok = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                    (!listens || listen(m_fd, 4) == 0);
    if (!ok) Close();
}

UnixSocket::~UnixSocket() {
    Close();
}

void UnixSocket::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

}  // namespace testsupport
