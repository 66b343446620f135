#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A system D-Bus, udevd, polkitd and udisksd of a test's own, as on a desktop.
namespace udiskstest {

// One service started here, ended here by its own process id.
class Daemon {
  public:
    explicit Daemon(std::vector<std::string> argv);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

  private:
    pid_t m_pid = -1;
};

// True once `done` holds, within ten seconds.
bool WaitUntil(const std::function<bool()>& done);

// Why the services cannot be started here (not root, not installed, running
// already), or empty when they can.
std::string ServicesUnavailableReason();

// The four services, started in order and each waited for; ended in reverse,
// with what udevd leaves in /run and /dev removed.
class Services {
  public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    // All four came up.
    bool up() const { return m_up; }

  private:
    std::unique_ptr<Daemon> m_bus, m_udevd, m_polkitd, m_udisksd;
    bool m_hadDiskLinks = false;
    bool m_up = false;
};

// udisks2 names the block device and lists the mount point among its file system's.
bool UdisksListsMount(const std::string& device, const std::string& folder);

}  // namespace udiskstest
