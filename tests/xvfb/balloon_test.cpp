// Balloons with a display: on the tray when there is one, else on the desktop's
// notification service, else as a line on standard error, as headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/testsupport.h"
#include "tests/xvfb/sessionbus.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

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
