// The end notice as a desktop notification, with no tray: its default action
// opens the backup's time folder, as a click on the tray's balloon does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/xvfb/sessionbus.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr unsigned kId = 7;

// A python that has dbusmock: the one on PATH may not be the system's.
std::string MockPython() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " -c 'import dbusmock' 2>/dev/null";
        if (testsupport::Run(command).status == 0) return python;
    }
    return {};
}

// A stand-in notification service on the test's bus: it answers every Notify
// with kId, logs the calls, and emits the signals it is asked to.
class NotificationService {
  public:
    NotificationService(const std::string& python, const std::string& address,
                        const std::string& log)
        : m_address(address) {
        m_pid = fork();
        if (m_pid == 0) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            execlp(python.c_str(), python.c_str(), "-m", "dbusmock", "--session", "-l", log.c_str(),
                   kInterface, kPath, kInterface, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~NotificationService() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Retried until the service has its name on the bus.
    bool AnswerNotify() {
        return WaitUntil([&] {
            return Mock("AddMethod " + std::string(kInterface) +
                        " Notify susssasa{sv}i u 'ret = dbus.UInt32(" + std::to_string(kId) +
                        ")'") == 0;
        });
    }
    int EmitActionInvoked(unsigned id, const std::string& action) {
        return Mock("EmitSignal " + std::string(kInterface) + " ActionInvoked us \"[<uint32 " +
                    std::to_string(id) + ">, <'" + action + "'>]\"");
    }

  private:
    int Mock(const std::string& call) {
        return testsupport::Run("gdbus call --address " + Quote(m_address) +
                                " --dest org.freedesktop.Notifications --object-path " + kPath +
                                " --method org.freedesktop.DBus.Mock." + call)
            .status;
    }

    std::string m_address;
    pid_t m_pid = -1;
};

// The service's log, one record per call: a record starts with its time, and
// a notice's text may run over several lines.
std::vector<std::string> NotifyCalls(const std::string& log) {
    const std::regex start(R"(^[0-9]+\.[0-9]+ )");
    std::vector<std::string> records;
    if (!fs::exists(log)) return records;
    std::istringstream in(testsupport::ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, start) || records.empty()) {
            records.push_back(line);
        } else {
            records.back() += "\n" + line;
        }
    }
    std::erase_if(records, [](const std::string& r) { return r.find(" Notify ") == r.npos; });
    return records;
}

bool Offers(const std::string& notifyLine) {
    return notifyLine.find("[\"default\", \"開く\"]") != std::string::npos;
}

TEST(DesktopNotification, TheEndNoticesDefaultActionOpensTheTimeFolder) {
    const std::string missing =
        MissingForWindow({"Xvfb", "dbus-daemon", "gdbus", "mkfs.fat", "mcopy"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string python = MockPython();
    if (python.empty()) GTEST_SKIP() << "python3-dbusmock is needed";
    testsupport::TempDir dir;
    const e2etest::Card card = e2etest::MakeCard(dir / "card.img", 0x1A2B003C, "CARD");
    e2etest::WriteSettings(dir.path(), {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    const std::string bin = dir / "bin";
    const std::string record = dir / "opened";
    fs::create_directories(bin);
    testsupport::WriteFile(bin + "/xdg-open",
                           "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> " + Quote(record) + "\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);

    XServer server;
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    SessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    const std::string log = dir / "notifications.log";
    NotificationService service(python, bus.Address(), log);
    ASSERT_TRUE(service.AnswerNotify()) << "the stand-in notification service did not start";

    WindowedProgram program(server, dir.path());
    program.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    program.SetEnvironment("PATH", bin + ":" + std::getenv("PATH"));
    ASSERT_TRUE(program.Start()) << program.Log();
    e2etest::ReplaceDrive(dir.path(), 'E', card.image);
    const auto offered = [&] {
        const std::vector<std::string> lines = NotifyCalls(log);
        return !lines.empty() && Offers(lines.back());
    };
    ASSERT_TRUE(WaitUntil(offered)) << testsupport::ReadFile(log) << program.Log();
    const std::vector<std::string> trees = e2etest::FileBackupsOf(dir / "BACKUP", card, 'E');
    ASSERT_EQ(trees.size(), 1u) << program.Log();
    const std::string timeFolder = fs::path(trees[0]).parent_path().string();

    // Only the end notice, which has a folder, offers to open one.
    for (const std::string& line : NotifyCalls(log)) {
        EXPECT_EQ(Offers(line), line.find("終了しました") != std::string::npos) << line;
    }
    // Another notice's action and another action of ours open nothing; the
    // signals arrive in order, so the last one's opening follows their handling.
    ASSERT_EQ(service.EmitActionInvoked(kId + 1, "default"), 0);
    ASSERT_EQ(service.EmitActionInvoked(kId, "other"), 0);
    ASSERT_EQ(service.EmitActionInvoked(kId, "default"), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); })) << program.Log();
    // xdg-open may still be writing: the record is whole once it ends with the folder.
    const std::string expected = "1|" + timeFolder + "|";
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ReadFile(record).size() >= expected.size(); }));
    EXPECT_TRUE(HoldsFor(std::chrono::milliseconds(500), [&] {
        return testsupport::ReadFile(record) == expected;
    })) << testsupport::ReadFile(record);
}

}  // namespace
}  // namespace xvfbtest
