/*
 * Runs a dbus-daemon as a child for the object's lifetime. The constructor writes the
 * configuration, forks and reads from a pipe the address the daemon prints; the destructor ends
 * the child and reaps it.
 */
#include "tests/xvfb/sessionbus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xvfbtest {
namespace {

constexpr const char* kBusConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

SessionBus::SessionBus() {
    std::string configuration = kBusConfiguration;
    configuration.replace(configuration.find("@FOLDER@"), 8, m_folder.path());
    const std::string file = m_folder / "session.conf";
    testsupport::WriteFile(file, configuration);
    const std::string option = "--config-file=" + file;
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end still open, a daemon that exits early would give no end of file,
    // and the loop below would sit out its 30 seconds.
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') m_address += c;
    close(fds[0]);
}

SessionBus::~SessionBus() {
    // Without this check a failed start would pass -1 to kill, which signals every process the
    // user may signal.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

}  // namespace xvfbtest
