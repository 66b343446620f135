/*
 * Starts and ends the daemons a udisks2 test needs, and asks udisks2 over busctl what it sees.
 * Services builds on SystemBus, which points DBUS_SYSTEM_BUS_ADDRESS at its own socket, so the
 * daemons and tools started afterwards inherit that address. Each process is held by a Daemon,
 * whose destructor ends it and waits for it, so the order of the resets is the order of shutdown.
 * Constructors report a failed start through a flag that the caller has to check, after polling
 * with WaitUntil. SeenAsRemovable and UdisksListsMount need udisksd to be running already.
 */
#include "tests/udisks/udisksservices.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

// The machine's groups without any zelvan of its own, and the number the
// test's zelvan gets: the first one from 60000 down that the machine does not use.
std::string GroupsWithout(const std::string& name, gid_t& freeGid) {
    // A line reads name:password:number:members, so the number follows the second colon and
    // strtoul stops at the third. The number of a dropped group still counts as used. The colon in
    // the compared prefix keeps a group such as zelvan2.
    std::ifstream in("/etc/group");
    std::set<unsigned long> used;
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const size_t id = line.find(':', line.find(':') + 1);
        if (id != std::string::npos) used.insert(std::strtoul(line.c_str() + id + 1, nullptr, 10));
        if (line.rfind(name + ":", 0) != 0) kept += line + "\n";
    }
    // With 60000 and 59999 taken, the result is 59998.
    freeGid = 60000;
    while (used.count(freeGid) != 0) --freeGid;
    return kept;
}

// Gives "a,b" for a and b, and an empty text for no names, which leaves the group without members.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

}  // namespace

bool UdisksRuns() {
    // NameHasOwner only asks the bus and does not start the service, so polling it has no effect
    // on what runs.
    return testsupport::Run(
               "busctl --system call org.freedesktop.DBus /org/freedesktop/DBus "
               "org.freedesktop.DBus NameHasOwner s org.freedesktop.UDisks2")
               .output.find("true") != std::string::npos;
}

Daemon::Daemon(std::vector<std::string> argv) {
    // If fork fails, m_pid stays -1 and the destructor does nothing. A program that cannot be
    // executed is not reported here either: the child just exits, and callers notice when their
    // wait runs out.
    m_pid = fork();
    if (m_pid == 0) {
        // execv wants a list closed by a null pointer and does not search PATH, so argv must begin
        // with a full path.
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // Their chatter would bury the test's own output.
        if (freopen("/dev/null", "w", stdout) == nullptr ||
            freopen("/dev/null", "w", stderr) == nullptr) {
            // _exit leaves out the exit handlers and buffered output that the child copied from
            // the test process.
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
}

Daemon::~Daemon() {
    // kill with -1 or 0 would signal many processes instead of one.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

bool WaitUntil(const std::function<bool()>& done) {
    // 200 checks with pauses of 50 ms make ten seconds of waiting; the first check comes at once.
    for (int tries = 0; tries < 200; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string ServicesUnavailableReason() {
    if (!testsupport::IsRoot()) return "the services start as root";
    // The rules folder is in the list because polkitd's start mounts over it, and a bind mount
    // needs an existing target.
    for (const char* tool : {"/usr/bin/dbus-daemon", "/lib/systemd/systemd-udevd",
                             "/usr/lib/polkit-1/polkitd", "/usr/libexec/udisks2/udisksd",
                             "/usr/bin/busctl", "/usr/bin/unshare", "/etc/polkit-1/rules.d"}) {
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
    // 8 is the length of the placeholder @SOCKET@.
    config.replace(config.find("@SOCKET@"), 8, socket);
    testsupport::WriteFile(folder + "/bus.conf", config);
    // The old value is copied before setenv can invalidate the pointer. The flag tells a variable
    // that was unset from one that was empty.
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        m_hadAddress = true;
        m_oldAddress = old;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    // With --nofork the daemon stays the very process that was forked, so the stored process id
    // can end it.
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

// Whether /dev/disk exists is noted before a udevd can be started here, as the destructor depends
// on it. An early return leaves m_up false, and the destructor still ends whatever was started.
Services::Services(const PolkitView& view) : m_hadDiskLinks(fs::exists("/dev/disk")) {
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
    m_polkitd = std::make_unique<Daemon>(PolkitdArgv(view));
    m_udisksd = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/libexec/udisks2/udisksd", "--no-debug"});
    m_up = WaitUntil(UdisksRuns);
}

// Also sets m_zelvanGid, as part of writing the group file.
std::vector<std::string> Services::PolkitdArgv(const PolkitView& view) {
    // polkitd reads both as its own user.
    constexpr fs::perms kOthersRead = fs::perms::others_read | fs::perms::others_exec;
    const std::string rules = m_folder + "/rules.d";
    fs::create_directory(rules);
    fs::permissions(rules, kOthersRead, fs::perm_options::add);
    for (const std::string& rule : view.rules) {
        // Only the file name is kept, so two rules of the same name from different folders
        // collide, and copy_file throws.
        const std::string copy = rules + "/" + fs::path(rule).filename().string();
        fs::copy_file(rule, copy);
        fs::permissions(copy, fs::perms::others_read, fs::perm_options::add);
    }
    const std::string groups = m_folder + "/group";
    const std::string others = GroupsWithout("zelvan", m_zelvanGid);
    testsupport::WriteFile(groups, others + "zelvan:x:" + std::to_string(m_zelvanGid) + ":" +
                                       Joined(view.zelvanMembers) + "\n");
    fs::permissions(groups, fs::perms::others_read, fs::perm_options::add);
    // sh takes the first argument after the script as $0 and the next as $1: the group file and
    // the rules folder. exec puts polkitd in the shell's place, so the process id Daemon holds is
    // polkitd's own.
    const std::string inItsView =
        "mount --bind \"$0\" /etc/group && mount --bind \"$1\" /etc/polkit-1/rules.d && "
        "exec /usr/lib/polkit-1/polkitd --no-debug";
    return {"/usr/bin/unshare", "--mount", "--propagation",
            "private",          "/bin/sh", "-c",
            inItsView,          groups,    rules};
}

Services::~Services() {
    std::error_code ec;
    m_udisksd.reset();
    m_polkitd.reset();
    // Noted before the reset, which empties the pointer.
    const bool startedUdevd = m_udevd != nullptr;
    m_udevd.reset();
    m_bus.reset();
    if (!startedUdevd) return;
    // A /run/udev left behind would make the next program believe udevd runs.
    fs::remove_all("/run/udev", ec);
    if (!m_hadDiskLinks) fs::remove_all("/dev/disk", ec);
}

namespace {

constexpr const char* kRulesFolder = "/run/udev/rules.d";

std::string BlockObject(const std::string& device) {
    return "/org/freedesktop/UDisks2/block_devices/" + fs::path(device).filename().string();
}

// The device's uevent again, with the rules as they are now.
void Retrigger(const std::string& device) {
    // The reload makes udevd read rule files added or removed just before. --settle waits for
    // udev's handling of the event, not for udisks2 to take it in.
    testsupport::Run("udevadm control --reload && udevadm trigger --action=change --settle " +
                     testsupport::Quote(device));
}

}  // namespace

// The process id and device name in the file name keep rules of other runs and devices apart, as
// in 99-zelvan-test-1234-loop0.rules.
SeenAsRemovable::SeenAsRemovable(const std::string& device)
    : m_device(device),
      m_rule(std::string(kRulesFolder) + "/99-zelvan-test-" + std::to_string(getpid()) + "-" +
             fs::path(device).filename().string() + ".rules") {
    // True only if the folder was not there before, so the destructor leaves an existing one
    // alone.
    m_madeFolder = fs::create_directories(kRulesFolder);
    testsupport::WriteFile(m_rule, "KERNEL==\"" + fs::path(device).filename().string() +
                                       "\", ENV{UDISKS_SYSTEM}=\"0\"\n");
    const auto seenSo = [&] {
        return testsupport::Run("busctl --system get-property org.freedesktop.UDisks2 " +
                                BlockObject(device) + " org.freedesktop.UDisks2.Block HintSystem")
                   .output == "b false\n";
    };
    // udisks2 may take in the device's first event after the change: the change once more.
    for (int round = 0; round < 3 && !m_seen; ++round) {
        // Three rounds of up to ten seconds each; if none succeeds, seen() stays false.
        Retrigger(device);
        m_seen = WaitUntil(seenSo);
    }
}

SeenAsRemovable::~SeenAsRemovable() {
    std::error_code ec;
    // The rule has to go before the retrigger, or the device would be given the same setting
    // again.
    fs::remove(m_rule, ec);
    Retrigger(m_device);
    // fs::remove deletes only an empty folder, so rules of others stay, and the error is ignored.
    if (m_madeFolder) fs::remove(kRulesFolder, ec);
}

bool UdisksListsMount(const std::string& device, const std::string& folder) {
    const std::string object =
        "/org/freedesktop/UDisks2/block_devices/" + fs::path(device).filename().string();
    const testsupport::CommandResult points =
        testsupport::Run("busctl --system --json=short get-property org.freedesktop.UDisks2 " +
                         object + " org.freedesktop.UDisks2.Filesystem MountPoints");
    // An array of byte arrays, each path with its closing NUL.
    std::string bytes = "[";
    // For /m the text searched for is [47,109,0]. The opening bracket and the closing 0 make it
    // match the whole path, so /mnt does not count. unsigned char keeps the bytes of non-ASCII
    // names from turning negative.
    for (unsigned char c : folder) bytes += std::to_string(c) + ",";
    return points.status == 0 && points.output.find(bytes + "0]") != std::string::npos;
}

}  // namespace udiskstest
