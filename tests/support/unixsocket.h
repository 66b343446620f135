#pragma once

#include <string>

namespace testsupport {

// A unix socket bound at a path, as a daemon's control socket is; the file
// stays when the socket closes, as after a daemon that crashed.
class UnixSocket {
  public:
    // Not valid() when the socket could not be bound (or made to listen).
    UnixSocket(const std::string& path, bool listens);
    ~UnixSocket();
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    bool valid() const { return m_fd >= 0; }
    // Closes the socket and leaves its file behind.
    void Close();

  private:
    int m_fd = -1;
};

}  // namespace testsupport
