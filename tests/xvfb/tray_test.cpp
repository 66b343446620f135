// The notification-area icon in a real tray (trayer) under Xvfb, clicked and
// its menu used with xdotool as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

constexpr const char* kMainTitle = "Zelvan Drive 2003 ver 1.0.0";

class TrayIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "trayer"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
        }
        if (std::getenv("ZLV_TEST_BIN") == nullptr) {
            GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
        }
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        tray = std::make_unique<TrayHost>(*server);
        if (!tray->Running()) GTEST_SKIP() << "trayer did not start";
        // Started hidden in the tray: only the icon brings the window up.
        e2etest::WriteSettings(dir.path(), {{"STARTMIN", "1"}});
        program = std::make_unique<WindowedProgram>(*server, dir.path());
        ASSERT_TRUE(program->Start(false)) << program->Log();
        ASSERT_TRUE(WaitUntil([&] { return !(icon = FindIcon()).empty(); }))
            << "no icon in the tray";
    }
    std::string Xdotool(const std::string& args) {
        const testsupport::CommandResult r = testsupport::Run(server->On("xdotool " + args));
        return r.status == 0 ? r.output : std::string();
    }
    // The program's shown windows (main window, icon, menu) by id.
    std::set<std::string> ShownWindows() {
        std::set<std::string> ids;
        std::istringstream in(Xdotool("search --onlyvisible --classname zelvan"));
        for (std::string id; std::getline(in, id);) ids.insert(id);
        return ids;
    }
    // The icon is the program's shown window of an icon's size.
    std::string FindIcon() {
        for (const std::string& id : ShownWindows()) {
            std::istringstream in(Xdotool("getwindowgeometry --shell " + id));
            int width = 0, height = 0;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
                if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
            }
            if (width > 1 && width <= 64 && height > 1 && height <= 64) return id;
        }
        return {};
    }
    bool MainShown() {
        return !Xdotool("search --onlyvisible --name '" + std::string(kMainTitle) + "'").empty();
    }
    bool AboutShown() {
        return !Xdotool("search --onlyvisible --name 'バージョン情報 ZLV12'").empty();
    }
    // Clicks spaced beyond the double-click interval: a second click close to
    // the first would be the second half of a double click.
    void Click(int button) {
        std::this_thread::sleep_until(lastClick + std::chrono::milliseconds(700));
        // With no window manager a shown main window may lie over the panel.
        Xdotool("search --name '^panel$' windowraise");
        Xdotool("mousemove --window " + icon + " 5 5 click " + std::to_string(button));
        lastClick = std::chrono::steady_clock::now();
    }
    // A left click, again while it changed nothing: a click on a busy machine
    // may come before the icon takes it. One that lands toggles the window.
    bool ClickUntilShown(bool shown) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Click(1);
            if (WaitUntil([&] { return MainShown() == shown; }, 10)) return true;
        }
        return false;
    }
    // Opens the icon's menu and picks an entry by its mnemonic; true once the
    // menu has come and gone.
    bool ChooseFromMenu(const std::string& key) {
        // A search that failed (a window went while xdotool looked) lists no
        // icon either: it says nothing about the menu.
        std::set<std::string> before;
        if (!WaitUntil([&] { return (before = ShownWindows()).count(icon) == 1; })) return false;
        std::string menu;
        const auto menuShown = [&] {
            for (const std::string& id : ShownWindows()) {
                if (before.count(id) == 0) menu = id;
            }
            return !menu.empty();
        };
        const auto menuGone = [&] {
            const std::set<std::string> shown = ShownWindows();
            return !program->Running() || (shown.count(icon) == 1 && shown.count(menu) == 0);
        };
        // A click on a busy machine may come before the icon takes it; a menu
        // that shows late is waited for, as a second click would close it.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            Click(3);
            opened = WaitUntil(menuShown, 10);
        }
        if (!opened) return false;
        // The menu takes the keyboard a moment after it is shown: the key is
        // pressed again until the menu has taken it and closed.
        return WaitUntil([&] {
            Xdotool("key " + key);
            return WaitUntil(menuGone, 1);
        });
    }
    // Guards against a hang; false when it never happened.
    bool WaitUntil(const std::function<bool()>& condition, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A shown window stays shown: no late minimized state from the show hides it.
    bool StaysShown() {
        return HoldsFor(std::chrono::seconds(1), [&] { return MainShown(); });
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<WindowedProgram> program;
    std::string icon;
    std::chrono::steady_clock::time_point lastClick;
};

TEST_F(TrayIcon, ALeftClickShowsTheHiddenWindowAndHidesTheShownOne) {
    // The window that starts hidden is shown for a moment as it is made.
    ASSERT_TRUE(WaitUntil([&] { return !MainShown(); }));
    // Each round from a window hidden in the tray: the click shows it, the
    // show holds, and the next click hides it again.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ClickUntilShown(true)) << "the hidden window stayed hidden, round " << round;
        ASSERT_TRUE(StaysShown()) << "the shown window was hidden again, round " << round;
        ASSERT_TRUE(ClickUntilShown(false)) << "the shown window stayed, round " << round;
    }
    EXPECT_TRUE(program->Running());
}

TEST_F(TrayIcon, TheMenuShowsAndHidesTheWindow) {
    ASSERT_TRUE(ChooseFromMenu("s")) << "no menu";
    ASSERT_TRUE(WaitUntil([&] { return MainShown(); })) << "show left the window hidden";
    ASSERT_TRUE(StaysShown()) << "the shown window was hidden again";
    ASSERT_TRUE(ChooseFromMenu("h")) << "no menu";
    EXPECT_TRUE(WaitUntil([&] { return !MainShown(); })) << "hide left the window shown";
}

TEST_F(TrayIcon, TheMenuOpensTheAboutBox) {
    ASSERT_TRUE(ChooseFromMenu("a")) << "no menu";
    ASSERT_TRUE(WaitUntil([&] { return AboutShown(); })) << program->Log();
    Xdotool("key Return");  // its OK button
    EXPECT_TRUE(WaitUntil([&] { return !AboutShown(); }));
    EXPECT_TRUE(program->Running()) << "the About box ended the program";
}

TEST_F(TrayIcon, TheMenuEndsTheProgramThroughTheExitCommand) {
    ASSERT_EQ(testsupport::ReadFile(dir / "ZVL12.ini").find("DEFDIR="), std::string::npos);
    // The exit is refused while a scan is under way, as the button is; on a
    // busy machine the start-up's own work may still be going on.
    for (int attempt = 0; attempt < 3 && program->Running(); ++attempt) {
        ASSERT_TRUE(ChooseFromMenu("x")) << "no menu";
        WaitUntil([&] { return !program->Running(); }, 10);
    }
    EXPECT_TRUE(program->WaitForExit()) << program->Log();
    // Only the exit command saves the settings.
    EXPECT_NE(testsupport::ReadFile(dir / "ZVL12.ini").find("DEFDIR="), std::string::npos);
}

}  // namespace
}  // namespace xvfbtest
