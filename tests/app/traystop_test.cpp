// The tray menu's stop and the tray tip on the main window, chosen as the
// icon's menu chooses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
