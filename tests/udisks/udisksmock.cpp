/*
 * Stands in for udisks2 on a private system bus, using python-dbusmock driven through busctl. The
 * constructor brings up the bus and then the mock; AddBlock must publish a device before Mount,
 * Unmount or Calls can address its object. Mount and Unmount run Python snippets inside the mock,
 * which start a FUSE program on the device and wait for its end, while OpenDevice is refused.
 */
#include "tests/udisks/udisksmock.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/support/fusemount.h"

namespace udiskstest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kRoot = "/org/freedesktop/UDisks2";

// Only the last path component counts: /dev/loop3 becomes
// /org/freedesktop/UDisks2/block_devices/loop3.
std::string ObjectOf(const std::string& device) {
    return std::string(kRoot) + "/block_devices/" + fs::path(device).filename().string();
}

// A busctl call to the mock on the bus named now; its reply.
std::string CallMock(const std::string& object, const std::string& interface,
                     const std::string& method, const std::string& arguments) {
    // The arguments are pasted into a shell command as they are, signature first, so callers quote
    // whatever needs it.
    const testsupport::CommandResult r =
        testsupport::Run("busctl --system call org.freedesktop.UDisks2 " + object + " " +
                         interface + " " + method + " " + arguments);
    // busctl exits nonzero on a D-Bus error reply, so an error raised in a snippet arrives here as
    // an exception carrying its text.
    if (r.status != 0) throw std::runtime_error(method + " on " + object + ": " + r.output);
    return r.output;
}

// What blkid reads of the device itself, as udev hands it to udisks2.
std::map<std::string, std::string> BlkidValues(const std::string& device) {
    // -p probes the device directly instead of using blkid's cache, which could describe earlier
    // contents.
    const testsupport::CommandResult r =
        testsupport::Run("blkid -p -o export " + testsupport::Quote(device));
    std::map<std::string, std::string> values;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        // Only the first '=' splits the line; a value with its own '=' stays whole.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The FUSE program that mounts the file system udisks2 would mount, in the
// foreground so that the mock can wait for its end.
std::string FuseCommand(const std::string& type, const std::string& device,
                        const std::string& point) {
    // Closes the Python list opened below. Device and point land inside double-quoted Python
    // literals, so neither may contain a double quote or backslash.
    const std::string tail = ", \"" + device + "\", \"" + point + "\"]";
    if (type == "exfat") {
        // FUSE admits only the mounting user by default; allow_other opens the mount, made by
        // root, to other users too.
        return "[\"mount.exfat-fuse\", \"-d\", \"-o\", \"allow_other,umask=0\"" + tail;
    }
    return "[\"fusefat\", \"-f\", \"-o\", \"rw+,blkdev,allow_other,fsname=" + device + "\"" + tail;
}

// The mock's methods are Python run inside it, as root; `self` is the object.
std::string MountCode(const std::string& type, const std::string& device,
                      const std::string& point) {
    const std::string at = "\"" + point + "\"";
    // Popen returns before the file system is there, so the snippet polls the mount point, up to
    // 200 times 0.05 s, about 10 seconds. The process is kept on self for the Unmount snippet to
    // wait for, and dbusmock sends ret as the reply.
    return "import os, subprocess, time\n"
           "if os.path.ismount(" +
           at +
           "):\n"
           "    raise dbus.exceptions.DBusException(\"mounted\", "
           "name=\"org.freedesktop.UDisks2.Error.AlreadyMounted\")\n"
           "self.fuse = subprocess.Popen(" +
           FuseCommand(type, device, point) +
           ")\n"
           "for _ in range(200):\n"
           "    if os.path.ismount(" +
           at +
           "): break\n"
           "    time.sleep(0.05)\n"
           "ret = " +
           at + "\n";
}

std::string UnmountCode(const std::string& point) {
    const std::string at = "\"" + point + "\"";
    // check=True turns a failing umount into an error reply instead of a silent success. Waiting
    // afterwards matters: umount can return before the FUSE process has finished writing, and a
    // test reading the device then would see old data.
    return "import os, subprocess\n"
           "if not os.path.ismount(" +
           at +
           "):\n"
           "    raise dbus.exceptions.DBusException(\"not mounted\", "
           "name=\"org.freedesktop.UDisks2.Error.NotMounted\")\n"
           "subprocess.run([\"umount\", " +
           at +
           "], check=True)\n"
           // The FUSE program writes the card back on its way out.
           "self.fuse.wait(timeout=60)\n";
}

// Raised for whoever calls OpenDevice, root included, so this mock never hands out a descriptor.
constexpr const char* kRefuseOpen =
    "raise dbus.exceptions.DBusException(\"Not authorized to perform operation\", "
    "name=\"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain\")";

}  // namespace

std::string MockUnavailableReason() {
    if (!testsupport::IsRoot()) return "the mock mounts as root";
    if (std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) return why;
    for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/bin/busctl", "/usr/bin/setpriv"}) {
        if (!fs::exists(tool)) return std::string(tool) + " is not installed";
    }
    // Importing the module with the same interpreter that will run the mock tests exactly what the
    // constructor needs.
    if (testsupport::Run(std::string(kPython) + " -c 'import dbusmock'").status != 0) {
        return "python3-dbusmock is not installed";
    }
    return "";
}

// The bus lives in m_dir, so m_dir has to be declared before m_bus. Without a bus the constructor
// stops early and m_mock stays null.
UdisksMock::UdisksMock() : m_bus(std::make_unique<SystemBus>(m_dir.path())) {
    if (!m_bus->up()) return;
    m_mock = std::make_unique<Daemon>(
        std::vector<std::string>{kPython, "-m", "dbusmock", "--system", "org.freedesktop.UDisks2",
                                 kRoot, "org.freedesktop.DBus.ObjectManager"});
    // AddBlock calls the mock straight away, so construction waits for the service to answer
    // first.
    m_up = WaitUntil(UdisksRuns);
}

UdisksMock::~UdisksMock() {
    // A mount left by a failed test must not hold the loop device.
    for (const std::string& point : m_points) umount2(point.c_str(), MNT_DETACH);
    // The mock goes before the bus it is connected to.
    m_mock.reset();
    m_bus.reset();
}

std::string UdisksMock::MountPoint(const std::string& device) const {
    return m_dir.path() + "/media/" + fs::path(device).filename().string();
}

void UdisksMock::AddBlock(const std::string& device) {
    const std::string point = MountPoint(device);
    fs::create_directories(point);
    // Recorded before anything is mounted, so the destructor covers every added device; detaching
    // a point that is not mounted merely fails.
    m_points.push_back(point);
    // Not const because operator[] is used below: a key blkid did not report, such as the label of
    // an unlabelled card, becomes an empty string.
    std::map<std::string, std::string> id = BlkidValues(device);
    const std::string size =
        testsupport::Run("blockdev --getsize64 " + testsupport::Quote(device)).output;
    using testsupport::Quote;
    // busctl writes a dictionary as its entry count followed by name, type and value for each.
    // Four identifiers and Size make 5; adding a property means raising this number.
    std::string properties = "5";
    for (const auto& [name, key] : {std::pair{"IdType", "TYPE"}, std::pair{"IdVersion", "VERSION"},
                                    std::pair{"IdUUID", "UUID"}, std::pair{"IdLabel", "LABEL"}}) {
        properties += std::string(" ") + name + " s " + Quote(id[key]);
    }
    // stoull drops the trailing newline and throws if blockdev printed no number.
    properties += " Size t " + std::to_string(std::stoull(size));
    // The object starts with the Block interface, its properties and one method, given as name,
    // input signature, output signature and code.
    CallMock(kRoot, "org.freedesktop.DBus.Mock", "AddObject",
             "'ssa{sv}a(ssss)' " + ObjectOf(device) + " org.freedesktop.UDisks2.Block " +
                 properties + " 1 OpenDevice 'sa{sv}' h " + Quote(kRefuseOpen));
    // Filesystem is a second interface on the same object, so it is added after the object exists.
    // The 2 counts its methods: Mount returns a string, Unmount nothing.
    CallMock(ObjectOf(device), "org.freedesktop.DBus.Mock", "AddMethods",
             "'sa(ssss)' org.freedesktop.UDisks2.Filesystem 2 Mount 'a{sv}' s " +
                 Quote(MountCode(id["TYPE"], device, point)) + " Unmount 'a{sv}' '' " +
                 Quote(UnmountCode(point)));
}

std::string UdisksMock::Mount(const std::string& device) {
    // The 0 is an empty options dictionary. The reply is not parsed, because the snippet returns
    // the same path that MountPoint computes.
    CallMock(ObjectOf(device), "org.freedesktop.UDisks2.Filesystem", "Mount", "'a{sv}' 0");
    return MountPoint(device);
}

void UdisksMock::Unmount(const std::string& device) {
    CallMock(ObjectOf(device), "org.freedesktop.UDisks2.Filesystem", "Unmount", "'a{sv}' 0");
}

int UdisksMock::Calls(const std::string& device, const std::string& method) const {
    // "a(tav) N ...": the calls' count leads the reply.
    std::istringstream reply(
        CallMock(ObjectOf(device), "org.freedesktop.DBus.Mock", "GetMethodCalls", "s " + method));
    std::string signature;
    int count = -1;
    // A reply starting "a(tav) 2" gives 2; an empty one leaves -1, which no real count can equal.
    reply >> signature >> count;
    return count;
}

}  // namespace udiskstest
