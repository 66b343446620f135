#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

// A system D-Bus, polkitd and udisksd of a test's own, as on a desktop; the
// bus listens in a folder of the test's, and DBUS_SYSTEM_BUS_ADDRESS names it
// for this process and everything it starts while the services run. udevd,
// which has no address of its own, is the machine's where one runs.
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

// A system D-Bus of a test's own, listening in `folder` (which the program,
// run as another user, may reach); DBUS_SYSTEM_BUS_ADDRESS names it for this
// process and what it starts while it runs, and names what it did before
// once it goes.
class SystemBus {
  public:
    explicit SystemBus(const std::string& folder);
    ~SystemBus();
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;
    bool up() const { return m_up; }

  private:
    std::string m_oldAddress;
    bool m_hadAddress = false;
    std::unique_ptr<Daemon> m_daemon;
    bool m_up = false;
};

// True once `done` holds, within ten seconds.
bool WaitUntil(const std::function<bool()>& done);

// udisks2's name has an owner on the system bus named now.
bool UdisksRuns();

// Why the services cannot be started here (not root, not installed), or
// empty when they can.
std::string ServicesUnavailableReason();

// What polkitd sees besides the machine's policy: rule files and the members
// of group zelvan. It sees them in a mount namespace of its own, over
// /etc/polkit-1/rules.d and /etc/group, so that neither reaches the machine.
struct PolkitView {
    std::vector<std::string> rules;
    std::vector<std::string> zelvanMembers;
};

// The services, started in order and each waited for; ended in reverse,
// with what a udevd started here leaves in /run and /dev removed.
class Services {
  public:
    explicit Services(const PolkitView& view = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    // All came up.
    bool up() const { return m_up; }
    // Group zelvan's number as polkitd sees it, unused on the machine.
    gid_t ZelvanGid() const { return m_zelvanGid; }

  private:
    // polkitd in its namespace, given the view's rules and groups.
    std::vector<std::string> PolkitdArgv(const PolkitView& view);

    testsupport::TempDir m_dir;
    std::string m_folder = m_dir.path();
    gid_t m_zelvanGid = 0;
    std::unique_ptr<SystemBus> m_bus;
    std::unique_ptr<Daemon> m_udevd, m_polkitd, m_udisksd;
    bool m_hadDiskLinks = false;
    bool m_up = false;
};

// udisks2 counts the device as a card in a reader, not as one of the
// system's, while this lives: a loop device is the system's to udisks2 (its
// actions for it are the "-system" ones, which a rule for cards does not
// grant), so a udev rule of this run's own sets UDISKS_SYSTEM=0 for it alone.
class SeenAsRemovable {
  public:
    explicit SeenAsRemovable(const std::string& device);
    ~SeenAsRemovable();
    SeenAsRemovable(const SeenAsRemovable&) = delete;
    SeenAsRemovable& operator=(const SeenAsRemovable&) = delete;
    // udisks2 says so.
    bool seen() const { return m_seen; }

  private:
    std::string m_device;
    std::string m_rule;
    bool m_madeFolder = false;
    bool m_seen = false;
};

// udisks2 names the block device and lists the mount point among its file system's.
bool UdisksListsMount(const std::string& device, const std::string& folder);

}  // namespace udiskstest
