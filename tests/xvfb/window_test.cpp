// The real window under Xvfb, driven with xdotool as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

using e2etest::Card;

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "mkfs.fat", "mcopy"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
        }
        if (std::getenv("ZLV_TEST_BIN") == nullptr) {
            GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
        }
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        program = std::make_unique<WindowedProgram>(*server, dir.path());
    }
    void Xdotool(const std::string& args) {
        const testsupport::CommandResult r = testsupport::Run(server->On("xdotool " + args));
        ASSERT_EQ(r.status, 0) << args << ": " << r.output;
    }
    // Clicks the point at (x, y) of the template's 362 x 267 dialog units.
    void ClickAt(int x, int y) {
        const testsupport::CommandResult r =
            testsupport::Run(server->On("xdotool getwindowgeometry --shell " + program->Window()));
        int width = 0, height = 0;
        std::istringstream in(r.output);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
        }
        ASSERT_GT(width, 0) << r.output;
        Xdotool("mousemove --window " + program->Window() + " " + std::to_string(width * x / 362) +
                " " + std::to_string(height * y / 267) + " click 1");
    }
    std::string Root() const { return dir / "BACKUP"; }
    bool TreeComplete(const Card& card) {
        const std::vector<std::string> trees = e2etest::FileBackupsOf(Root(), card, 'E');
        return trees.size() == 1 &&
               e2etest::CompareTree(card.image, trees[0], dir / "extract").empty();
    }
    void ExpectSettingsSaved() {
        const std::string ini = testsupport::ReadFile(dir / "ZVL12.ini");
        EXPECT_NE(ini.find("DEFDIR="), std::string::npos) << ini;
        EXPECT_NE(ini.find("DRV-25="), std::string::npos) << ini;
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowedProgram> program;
};

TEST_F(RealWindow, EscapeRunsTheExitCommand) {
    ASSERT_TRUE(program->Start()) << program->Log();
    ASSERT_FALSE(std::filesystem::exists(dir / "ZVL12.ini"));
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
    ExpectSettingsSaved();
}

// The change is made where nothing announces it: only the button's scan sees it.
TEST_F(RealWindow, RefreshButtonRunsTheScan) {
    e2etest::WriteSettings(dir.path(), {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    const Card first = e2etest::MakeCard(dir / "first.img", 0x00001111, "FIRST");
    const Card second = e2etest::MakeCard(dir / "second.img", 0x00002222, "SECOND");
    testsupport::LinkDrive(dir.path(), 'E', dir / "E.target");
    std::filesystem::create_symlink(first.image, dir / "E.target");
    ASSERT_TRUE(program->Start()) << program->Log();
    std::filesystem::remove(dir / "E.target");
    std::filesystem::create_symlink(second.image, dir / "E.target");
    // 更新, at 0,257 and 41 x 10; a second scan of the same card backs up nothing more.
    EXPECT_TRUE(ActUntil([&] { ClickAt(20, 262); }, [&] { return TreeComplete(second); }))
        << program->Log();
    EXPECT_TRUE(e2etest::FileBackupsOf(Root(), first, 'E').empty()) << "present at start-up";
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
}

// Escape reaches the window in the middle of a file backup of many files; the
// run goes on to its end, and only a later Escape ends the program.
TEST_F(RealWindow, EscapeIsIgnoredWhileARunGoesOn) {
    e2etest::WriteSettings(dir.path(), {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    const Card card = e2etest::MakeCard(dir / "card.img", 0x00003333, "MANY");
    const std::string files = dir / "files";
    std::filesystem::create_directories(files);
    for (int i = 0; i < 3000; ++i) {
        testsupport::WriteFile(files + "/F" + std::to_string(i) + ".TXT", std::to_string(i));
    }
    testsupport::MmdInto(card.image, "::/MANY");
    ASSERT_EQ(testsupport::Run("mcopy -i " + testsupport::Quote(card.image) + " " +
                               testsupport::Quote(files) + "/* ::/MANY/")
                  .status,
              0);
    ASSERT_TRUE(program->Start()) << program->Log();
    Xdotool("windowfocus --sync " + program->Window());
    e2etest::ReplaceDrive(dir.path(), 'E', card.image);
    // Stopped as soon as the run has begun, so that the key lands in its
    // middle however fast the copy goes.
    ASSERT_TRUE(WaitUntil([&] { return !e2etest::FileBackupsOf(Root(), card, 'E').empty(); },
                          std::chrono::milliseconds(2)))
        << program->Log();
    ASSERT_TRUE(program->Suspend(true));
    const bool stoppedInTheRun = !TreeComplete(card);
    Xdotool("key --clearmodifiers Escape");
    ASSERT_TRUE(program->Suspend(false));
    ASSERT_TRUE(stoppedInTheRun) << "the run ended before the key could reach it";
    ASSERT_TRUE(WaitUntil([&] { return TreeComplete(card); })) << program->Log();
    EXPECT_TRUE(program->Running()) << "Escape ended the program during the run";
    EXPECT_EQ(testsupport::ReadFile(dir / "ZVL12.ini").find("DEFDIR="), std::string::npos)
        << "the exit command ran during the run";
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
    ExpectSettingsSaved();
}

struct NoTrayCase {
    const char* name;
    bool startMinimized;
    const char* restore;  // how the user brings the window back through the window manager
};

void PrintTo(const NoTrayCase& c, std::ostream* out) {
    *out << c.name;
}

// A desktop whose window manager has no notification area: hidden there, the
// window could never be brought back, so it stays an ordinary minimized one.
class NoTray : public RealWindow {
  protected:
    void SetUp() override {
        if (!testsupport::HaveCommand("openbox")) GTEST_SKIP() << "openbox is needed";
        if (!testsupport::HaveCommand("xprop")) GTEST_SKIP() << "xprop is needed";
        RealWindow::SetUp();
        if (IsSkipped()) return;
        manager = std::make_unique<WindowManager>(*server);
        if (!manager->Ready()) GTEST_SKIP() << "openbox did not start";
    }
    std::string State() { return server->WindowState(program->Window()); }
    // A change that would come, as the start-up hiding's, in the moment after.
    bool StaysIn(const std::string& state) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return State() == state;
    }

    std::unique_ptr<WindowManager> manager;
};

class NoNotificationArea : public NoTray, public ::testing::WithParamInterface<NoTrayCase> {};

TEST_P(NoNotificationArea, TheMinimizedWindowIsIconifiedAndComesBack) {
    const NoTrayCase& c = GetParam();
    if (c.startMinimized) e2etest::WriteSettings(dir.path(), {{"STARTMIN", "1"}});
    ASSERT_TRUE(program->Start(!c.startMinimized)) << program->Log();
    if (!c.startMinimized) Xdotool("windowminimize --sync " + program->Window());
    ASSERT_TRUE(WaitUntil([&] { return State() == "Iconic"; })) << State();
    EXPECT_TRUE(StaysIn("Iconic")) << State();

    Xdotool(std::string(c.restore) + " " + program->Window());
    EXPECT_TRUE(WaitUntil([&] { return State() == "Normal"; })) << State();
    EXPECT_TRUE(StaysIn("Normal")) << State();
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoNotificationArea,
    ::testing::Values(NoTrayCase{"MinimizedThenActivated", false, "windowactivate"},
                      NoTrayCase{"MinimizedThenMapped", false, "windowmap"},
                      NoTrayCase{"StartedMinimizedThenActivated", true, "windowactivate"},
                      NoTrayCase{"StartedMinimizedThenMapped", true, "windowmap"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started again from the menu in the same folder: the running window comes
// back instead of a message, and the second start ends at once with 0.
TEST_F(NoTray, ASecondStartBringsTheRunningWindowBack) {
    ASSERT_TRUE(program->Start()) << program->Log();
    Xdotool("windowminimize --sync " + program->Window());
    ASSERT_TRUE(WaitUntil([&] { return State() == "Iconic"; })) << State();
    const testsupport::CommandResult second = testsupport::Run(
        "cd " + testsupport::Quote(dir.path()) + " && " +
        server->On("QT_QPA_PLATFORM=xcb " + testsupport::Quote(std::getenv("ZLV_TEST_BIN")) +
                   " 2>&1 </dev/null"));
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("既に動いています"), std::string::npos) << second.output;
    EXPECT_TRUE(WaitUntil([&] { return State() == "Normal"; })) << State();
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
    EXPECT_FALSE(std::filesystem::exists(dir / "ZVL12.door")) << "the door outlived the program";
}

// Started minimized, an arrival is backed up with the window left minimized,
// as the start-up hiding has it; once the user has brought the window back, an
// arrival brings it back too.
TEST_F(NoTray, ArrivalsRestoreTheWindowOnlyAfterTheUsersFirstRestore) {
    e2etest::WriteSettings(dir.path(),
                           {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}, {"STARTMIN", "1"}});
    const Card first = e2etest::MakeCard(dir / "first.img", 0x00001111, "FIRST");
    const Card second = e2etest::MakeCard(dir / "second.img", 0x00002222, "SECOND");
    ASSERT_TRUE(program->Start(false)) << program->Log();
    ASSERT_TRUE(WaitUntil([&] { return State() == "Iconic"; })) << State();
    e2etest::ReplaceDrive(dir.path(), 'E', first.image);
    ASSERT_TRUE(WaitUntil([&] { return TreeComplete(first); })) << program->Log();
    EXPECT_TRUE(StaysIn("Iconic")) << State();

    Xdotool("windowactivate " + program->Window());
    ASSERT_TRUE(WaitUntil([&] { return State() == "Normal"; })) << State();
    Xdotool("windowminimize --sync " + program->Window());
    ASSERT_TRUE(WaitUntil([&] { return State() == "Iconic"; })) << State();
    e2etest::ReplaceDrive(dir.path(), 'E', second.image);
    EXPECT_TRUE(WaitUntil([&] { return State() == "Normal"; })) << State();
    EXPECT_TRUE(WaitUntil([&] { return TreeComplete(second); })) << program->Log();
    EXPECT_TRUE(program->EndWithEscape()) << program->Log();
}

}  // namespace
}  // namespace xvfbtest
