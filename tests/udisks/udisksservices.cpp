#include "tests/udisks/udisksservices.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/testsupport.h"

namespace udiskstest {
namespace {

namespace fs = std::filesystem;

// Everyone may own and call anything: polkit decides, not the bus.
constexpr const char* kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig><type>system</type><listen>unix:path=@SOCKET@</listen>"
    "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
    "<allow own=\"*\"/></policy></busconfig>\n";

}  // namespace

bool UdisksRuns() {
    return testsupport::Run(
               "busctl --system call org.freedesktop.DBus /org/freedesktop/DBus "
               "org.freedesktop.DBus NameHasOwner s org.freedesktop.UDisks2")
               .output.find("true") != std::string::npos;
}

Daemon::Daemon(std::vector<std::string> argv) {
    m_pid = fork();
    if (m_pid == 0) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // Their chatter would bury the test's own output.
        if (freopen("/dev/null", "w", stdout) == nullptr ||
            freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
}

Daemon::~Daemon() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

bool WaitUntil(const std::function<bool()>& done) {
    for (int tries = 0; tries < 200; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string ServicesUnavailableReason() {
    if (!testsupport::IsRoot()) return "the services start as root";
    for (const char* tool :
         {"/usr/bin/dbus-daemon", "/lib/systemd/systemd-udevd", "/usr/lib/polkit-1/polkitd",
          "/usr/libexec/udisks2/udisksd", "/usr/bin/busctl"}) {
        if (!fs::exists(tool)) return std::string(tool) + " is not installed";
    }
    return "";
}

SystemBus::SystemBus(const std::string& folder) {
    // The program may run as another user, who must reach the socket.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const std::string socket = folder + "/system_bus_socket";
    std::string config = kBusConfig;
    config.replace(config.find("@SOCKET@"), 8, socket);
    testsupport::WriteFile(folder + "/bus.conf", config);
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        m_hadAddress = true;
        m_oldAddress = old;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    m_daemon = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + folder + "/bus.conf",
                                 "--nofork", "--nopidfile"});
    m_up = WaitUntil([&] { return fs::exists(socket); });
}

SystemBus::~SystemBus() {
    m_daemon.reset();
    if (m_hadAddress) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_oldAddress.c_str(), 1);
    } else {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

Services::Services()
    : m_rule("/etc/polkit-1/rules.d/49-zelvan-test-" + std::to_string(getpid()) + ".rules"),
      m_hadDiskLinks(fs::exists("/dev/disk")) {
    m_bus = std::make_unique<SystemBus>(m_folder);
    if (!m_bus->up()) return;
    // A control socket may outlive its udevd: only an answer says one runs.
    const auto udevdAnswers = [] {
        return testsupport::Run("udevadm control --ping -t 2 2>/dev/null").status == 0;
    };
    if (!udevdAnswers()) {
        m_udevd = std::make_unique<Daemon>(std::vector<std::string>{"/lib/systemd/systemd-udevd"});
        if (!WaitUntil(udevdAnswers)) return;
    }
    m_polkitd = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/lib/polkit-1/polkitd", "--no-debug"});
    m_udisksd = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/libexec/udisks2/udisksd", "--no-debug"});
    m_up = WaitUntil(UdisksRuns);
}

Services::~Services() {
    std::error_code ec;
    fs::remove(m_rule, ec);
    m_udisksd.reset();
    m_polkitd.reset();
    const bool startedUdevd = m_udevd != nullptr;
    m_udevd.reset();
    m_bus.reset();
    if (!startedUdevd) return;
    // A /run/udev left behind would make the next program believe udevd runs.
    fs::remove_all("/run/udev", ec);
    if (!m_hadDiskLinks) fs::remove_all("/dev/disk", ec);
}

bool UdisksListsMount(const std::string& device, const std::string& folder) {
    const std::string object =
        "/org/freedesktop/UDisks2/block_devices/" + fs::path(device).filename().string();
    const testsupport::CommandResult points =
        testsupport::Run("busctl --system --json=short get-property org.freedesktop.UDisks2 " +
                         object + " org.freedesktop.UDisks2.Filesystem MountPoints");
    // An array of byte arrays, each path with its closing NUL.
    std::string bytes = "[";
    for (unsigned char c : folder) bytes += std::to_string(c) + ",";
    return points.status == 0 && points.output.find(bytes + "0]") != std::string::npos;
}

}  // namespace udiskstest
