// The tray menu's stop, the tray tip and the status line on the main window
// while work runs; the stop chosen as the icon's menu chooses.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "app/traymenu.h"
#include "framework/menu.h"
#include "tests/app/mainwindow_harness.h"
#include "tests/support/testsupport.h"

namespace {

using mainwindowtest::RunMainWindow;

std::optional<UINT> StopEntry(const CDialog& window) {
    CMenu menu;
    FillTrayMenu(menu, window, "");
    for (const CMenu::Entry& e : menu.Entries()) {
        if (e.text == "中止(&C)") return e.id;
    }
    return std::nullopt;
}

class TrayStop : public testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    testsupport::ScopedScript scoped;
};

// The file backup's line gets the bar's share and the time left after it, as
// the image backup's line has them.
using StatusLine = TrayStop;
const std::string kCopying = "copying... IMG_0001.JPG - E:\\DCIM\\";

// Offered only while work runs; chosen, the work is asked to stop until it
// ends, and a later run starts unasked.
TEST_F(TrayStop, OfferedWhileWorkRunsAndHeldUntilItEnds) {
    RunMainWindow([](CMonitorDlg& w) {
        EXPECT_EQ(StopEntry(w), std::nullopt) << "nothing runs";
        w.EnableControls(FALSE);
        const std::optional<UINT> stop = StopEntry(w);
        ASSERT_TRUE(stop.has_value());
        EXPECT_FALSE(w.StopRequested());
        ChooseTrayMenuEntry(w, kTrayIconId, *stop, "");
        EXPECT_TRUE(w.StopRequested());
        EXPECT_TRUE(w.IsRunning()) << "a stop is not the exit";
        w.EnableControls(TRUE);
        EXPECT_FALSE(w.StopRequested()) << "the stop ends with the work it stopped";
        ChooseTrayMenuEntry(w, kTrayIconId, *stop, "");
        EXPECT_FALSE(w.StopRequested()) << "chosen late, after the work ended";
        w.m_busy = 1;  // a recovery from the drive operations dialog
        EXPECT_TRUE(StopEntry(w).has_value());
        w.m_busy = 0;
    });
}

// The tip names the drive, the phase and the bar's percentage while work
// runs, and is the usual one again after it.
TEST_F(TrayStop, TheTipFollowsTheWork) {
    RunMainWindow([](CMonitorDlg& w) {
        const std::string idle = w.m_trayIcon.Tip();
        EXPECT_EQ(w.SetWorkPhase("E: ファイルバックアップ"), "");
        w.SetProgressRange(0, 1000);
        w.SetProgressPos(425);
        EXPECT_EQ(w.m_trayIcon.Icon().Tip(), "Zelvan - E: ファイルバックアップ 42%");
        w.SetProgressPos(1000);
        EXPECT_EQ(w.m_trayIcon.Icon().Tip(), "Zelvan - E: ファイルバックアップ 100%");
        EXPECT_EQ(w.SetWorkPhase(""), "E: ファイルバックアップ");
        EXPECT_EQ(w.m_trayIcon.Icon().Tip(), idle);
    });
}

// Until the work has run a while the line is the work's own; then the share
// and the time left follow it, for as long as the bar has some way to go.
// What the work reads back is what it wrote.
TEST_F(StatusLine, TheFileBackupShowsTheTimeLeftAfterItsText) {
    RunMainWindow([](CMonitorDlg& w) {
        const std::string hint = w.m_statusText.GetWindowText();
        w.SetWorkPhase("E: ファイルバックアップ");
        w.PaceStatus(true);
        w.SetProgressRange(0, 1000);
        w.SetProgressPos(0);
        EXPECT_EQ(w.m_statusText.PacedText(), hint) << "the hint stays until the work writes";
        w.SetStatusText(kCopying);
        w.SetProgressPos(250);
        EXPECT_EQ(w.m_statusText.PacedText(), kCopying) << "no estimate yet";
        // The estimate waits for two seconds of work; no time is measured here.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        w.SetProgressPos(500);
        const std::regex progress(std::regex_replace(kCopying, std::regex(R"([\\.])"), R"(\$&)") +
                                  " - 50% - about [1-9][0-9]* sec left");
        EXPECT_TRUE(std::regex_match(w.m_statusText.PacedText(), progress))
            << w.m_statusText.PacedText();
        EXPECT_EQ(w.StatusText(), kCopying);
        w.SetStatusText("copying... B.JPG - E:\\");
        EXPECT_EQ(w.m_statusText.PacedText().rfind("copying... B.JPG - E:\\ - 50% - about ", 0), 0u)
            << w.m_statusText.PacedText();
        w.SetProgressPos(1000);
        EXPECT_EQ(w.m_statusText.PacedText(), "copying... B.JPG - E:\\")
            << "nothing left to wait for";
        w.SetProgressPos(500);
        w.SetStatusText("");
        EXPECT_EQ(w.m_statusText.PacedText(), "") << "an emptied line stays empty";
        w.PaceStatus(false);
        w.SetWorkPhase("");
    });
}

// The image backup and the recovery write their progress themselves.
TEST_F(StatusLine, OtherWorkKeepsItsOwnText) {
    RunMainWindow([](CMonitorDlg& w) {
        w.SetWorkPhase("E: イメージバックアップ");
        w.SetProgressRange(0, 1000);
        w.SetStatusText("Now Copying dive-E");
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        w.SetProgressPos(500);
        EXPECT_EQ(w.m_statusText.PacedText(), "Now Copying dive-E");
        w.SetWorkPhase("");
    });
}

}  // namespace
