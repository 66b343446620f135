#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/testsupport.h"

namespace xvfbtest {

// A private session bus of the test's own. Its configuration names no service
// folders, so no notification daemon installed on the machine can be started
// by it: only what the test itself puts on the bus answers there.
class SessionBus {
  public:
    SessionBus();  // Address() is empty when dbus-daemon did not start
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    const std::string& Address() const { return m_address; }

  private:
    testsupport::TempDir m_folder;
    pid_t m_pid = -1;
    std::string m_address;
};

}  // namespace xvfbtest
