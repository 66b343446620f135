// Settings set in the real window survive an end that is not the exit command.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"
#include "tests/xvfb/xwindows.h"

namespace xvfbtest {
namespace {

struct EndCase {
    const char* name;
    std::function<void(XServer&, WindowedProgram&)> end;
};

class SettingsKept : public ::testing::TestWithParam<EndCase> {
  protected:
    void SetUp() override {
        const std::string missing = MissingForWindow({"Xvfb", "xdotool"});
        if (!missing.empty()) GTEST_SKIP() << missing;
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        program = std::make_unique<WindowedProgram>(*server, dir.path());
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowedProgram> program;
};

// The program is ended right after the tick, before a delayed save would run.
TEST_P(SettingsKept, ATickSetInTheWindowIsInTheFileAfterTheEnd) {
    ASSERT_TRUE(program->Start()) << program->Log();
    const std::string window = program->Window();
    // The keys go where the keyboard's focus is, whenever the window asks for it.
    ASSERT_TRUE(Xdotool(*server, "windowfocus --sync " + window));
    ASSERT_TRUE(ClickAtUnits(*server, window, 180, 240, 362, 267));  // the list, below its rows
    ASSERT_TRUE(Xdotool(*server, "key --clearmodifiers Home Down Down Down Down Down space"));
    // The key has been handled once the window answers a later query.
    ASSERT_TRUE(Xdotool(*server, "getwindowname " + window));
    GetParam().end(*server, *program);
    ASSERT_TRUE(WaitUntil([&] { return !program->Running(); })) << program->Log();
    const auto keys = testsupport::IniKeys(dir / "ZVL12.ini");
    ASSERT_EQ(keys.count("DRV-05"), 1U) << program->Log();
    EXPECT_EQ(keys.at("DRV-05"), "1");
    EXPECT_EQ(keys.at("DRV-04"), "0");
    EXPECT_EQ(keys.count("DEFDIR"), 1U) << "not what the exit writes";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SettingsKept,
    ::testing::Values(EndCase{"DisplayLost", [](XServer& x, WindowedProgram&) { x.Kill(); }},
                      EndCase{"Sigterm", [](XServer&, WindowedProgram& p) { p.Signal(SIGTERM); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xvfbtest
