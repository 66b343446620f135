// Balloons with a display: on the tray when there is one, else on the desktop's
// notification service, else as a line on standard error, as headless.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

// A private session bus on which nobody offers notifications: its own
// configuration names no service folders, so no notification daemon installed
// on the machine can be started by it.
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

class SessionBus {
  public:
    SessionBus() {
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
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') m_address += c;
        close(fds[0]);
    }
    ~SessionBus() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    const std::string& Address() const { return m_address; }

  private:
    testsupport::TempDir m_folder;
    pid_t m_pid = -1;
    std::string m_address;
};

enum class Desktop { Nothing, BusWithoutNotifications, Tray };

struct BalloonCase {
    const char* name;
    Desktop desktop;
    bool printed;
};

void PrintTo(const BalloonCase& c, std::ostream* out) {
    *out << c.name;
}

class BalloonFallback : public testing::TestWithParam<BalloonCase> {};

TEST_P(BalloonFallback, NoBalloonVanishes) {
    const BalloonCase& c = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", "trayer", "dbus-daemon"}) {
        if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
    }
    if (std::getenv("ZLV_TEST_BIN") == nullptr) GTEST_SKIP() << "ZLV_TEST_BIN is not set";
    testsupport::TempDir dir;
    XServer server;
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<SessionBus> bus;
    WindowedProgram program(server, dir.path());
    std::optional<std::string> address;
    if (c.desktop == Desktop::Tray) {
        tray = std::make_unique<TrayHost>(server);
        ASSERT_TRUE(tray->Running()) << "trayer did not start";
    } else if (c.desktop == Desktop::BusWithoutNotifications) {
        bus = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus->Address().empty()) << "dbus-daemon did not start";
        address = bus->Address();
    }
    program.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", address);
    // The start-up balloon comes before the window is shown.
    ASSERT_TRUE(program.Start()) << program.Log();
    const auto printed = [&] {
        return program.Log().find("[balloon] Zelvan: Zelvan 起動中\n") != std::string::npos;
    };
    // On a busy machine the window may be seen a moment before the line is written.
    if (c.printed) {
        EXPECT_TRUE(WaitUntil(printed)) << program.Log();
    } else {
        EXPECT_FALSE(printed()) << program.Log();
    }
}

const BalloonCase kBalloonCases[] = {
    {"NeitherTrayNorBus", Desktop::Nothing, true},
    {"ABusWithoutANotificationService", Desktop::BusWithoutNotifications, true},
    {"OnTheTray", Desktop::Tray, false},
};

INSTANTIATE_TEST_SUITE_P(Desktops, BalloonFallback, testing::ValuesIn(kBalloonCases),
                         [](const testing::TestParamInfo<BalloonCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace xvfbtest
