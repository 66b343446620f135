/*
 * Runs python-dbusmock as a child process that plays a D-Bus service, and controls it with the
 * gdbus command. Mock sets up methods and emits signals on it, while Calls reads the client calls
 * back from its log file. The constructor does not wait for the child to reach the bus, so the
 * first Mock call does. For notifications, Ready must succeed before a client calls Notify, since
 * it is what adds that method.
 */
#include "tests/xvfb/mockservice.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {

using testsupport::Quote;

// The python3 found first on PATH may lack a module that the system's own has, so both are tried.
// Empty when neither can import it.
std::string MockPython() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " -c 'import dbusmock' 2>/dev/null";
        if (testsupport::Run(command).status == 0) return python;
    }
    return {};
}

std::string BusCall(const std::string& address, const std::string& destination,
                    const std::string& path, const std::string& method,
                    const std::string& arguments) {
    // The arguments reach the shell unquoted, so the caller quotes them; after "--" a value such
    // as -1 is not read as an option. A method without results still prints "()", so empty means
    // failure.
    const testsupport::CommandResult r =
        testsupport::Run("gdbus call --timeout 10 --address " + Quote(address) + " --dest " +
                         Quote(destination) + " --object-path " + Quote(path) + " --method " +
                         Quote(method) + " -- " + arguments + " 2>/dev/null");
    return r.status == 0 ? r.output : std::string();
}

MockService::MockService(const std::string& python, const std::string& address,
                         const std::string& log, const std::string& name, const std::string& path,
                         const std::string& interface)
    : m_address(address), m_log(log), m_name(name), m_path(path), m_interface(interface) {
    m_pid = fork();
    if (m_pid == 0) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // Searches PATH, as MockPython may return a bare "python3".
        execlp(python.c_str(), python.c_str(), "-m", "dbusmock", "--session", "-l", log.c_str(),
               name.c_str(), path.c_str(), interface.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

MockService::~MockService() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

bool MockService::Mock(const std::string& call) const {
    // Calls fail until the child owns its name, hence the retries, which end at the first success.
    return WaitUntil([&] {
        return testsupport::Run("gdbus call --address " + Quote(m_address) + " --dest " +
                                Quote(m_name) + " --object-path " + Quote(m_path) +
                                " --method org.freedesktop.DBus.Mock." + call + " >/dev/null 2>&1")
                   .status == 0;
    });
}

std::vector<std::string> MockService::Calls(const std::string& method) const {
    const std::regex start(R"(^[0-9]+\.[0-9]+ )");
    std::vector<std::string> records;
    if (!std::filesystem::exists(m_log)) return records;
    std::istringstream in(testsupport::ReadFile(m_log));
    for (std::string line; std::getline(in, line);) {
        // A logged argument may contain line breaks, so a line without a leading time stamp
        // continues the record before it. The empty check keeps back() from an empty vector.
        if (std::regex_search(line, start) || records.empty()) {
            records.push_back(line);
        } else {
            records.back() += "\n" + line;
        }
    }
    // The spaces keep "Notify" from matching "NotifyAll".
    const std::string call = " " + method + " ";
    std::erase_if(records, [&](const std::string& r) { return r.find(call) == r.npos; });
    return records;
}

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";

}  // namespace

NotificationService::NotificationService(const std::string& python, const std::string& address,
                                         const std::string& log, unsigned id)
    : m_mock(python, address, log, kNotifications, "/org/freedesktop/Notifications",
             kNotifications),
      m_id(id) {}

bool NotificationService::Ready() {
    // Every Notify returns the same id: with 7, the mock runs ret = dbus.UInt32(7).
    return m_mock.Mock("AddMethod " + std::string(kNotifications) +
                       " Notify susssasa{sv}i u 'ret = dbus.UInt32(" + std::to_string(m_id) + ")'");
}

bool NotificationService::EmitActionInvoked(unsigned id, const std::string& action) {
    // For 7 and "default" the arguments are [<uint32 7>, <'default'>]; a quote character in the
    // action would break this text.
    return m_mock.Mock("EmitSignal " + std::string(kNotifications) +
                       " ActionInvoked us \"[<uint32 " + std::to_string(id) + ">, <'" + action +
                       "'>]\"");
}

}  // namespace xvfbtest
