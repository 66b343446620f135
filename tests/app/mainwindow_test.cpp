/*
 * Checks the main window while it runs: its drive list, its texts, its start state and the ways it
 * may be ended. Each window test passes a body to RunMainWindow, which runs it inside the modal
 * loop, so the controls and slots are read while they exist. The value RunMainWindow returns tells
 * how the window ended: IDCANCEL after an exit route, 99 when the body left it running. Only the
 * DriveColumns test needs no window, since it calls the width function directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/drivecolumns.h"
#include "tests/app/mainwindow_harness.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowdriver.h"

namespace {

using mainwindowtest::RunMainWindow;
using testsupport::Key;
using testsupport::ScopedScript;

// Each test runs in a fresh folder with an empty drive map.
class MainWindow : public testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse. The change of folder needs the
    // path of dir, and it is undone before dir itself goes.
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    ScopedScript scoped;
};

TEST_F(MainWindow, DriveListHasOneRowPerLetterInLetterOrder) {
    RunMainWindow([](CMonitorDlg& w) {
        ASSERT_EQ(w.m_driveList.GetItemCount(), 26);
        for (int i = 0; i < 26; ++i) {
            // Row 4, for example, must read "-E-" and carry 4 as its item data, so the row, the
            // letter and the slot share one index.
            const std::string label = {'-', static_cast<char>('A' + i), '-'};
            EXPECT_EQ(w.m_driveList.GetItemText(i, 0), label);
            EXPECT_EQ(w.m_driveList.GetItemData(i), static_cast<DWORD_PTR>(i));
            for (int c = 1; c < kDriveColumnCount; ++c) {
                EXPECT_EQ(w.m_driveList.GetItemText(i, c), "");
            }
            EXPECT_NE(w.m_slots[i], nullptr);
        }
        EXPECT_EQ(w.m_driveList.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        // A row without a volume still has its check box.
        EXPECT_FALSE(w.m_driveList.GetCheck(4));
        w.m_driveList.SetCheck(4);
        EXPECT_TRUE(w.m_driveList.GetCheck(4));
    });
}

TEST_F(MainWindow, ColumnsAreSizedFromTheListsAverageCharacterWidth) {
    const std::vector<std::string> headings = {"Drv", "TYPE", "Serial", "Size", "Cyl",
                                               "Trk", "Sec",  "Byte",   "Name"};
    // Widths in characters. The pixel width is this number times the average character width plus
    // 8, so "Drv" gets 6 * 8 + 8 = 56.
    const std::vector<int> chars = {6, 8, 12, 8, 6, 5, 5, 6, 30};
    RunMainWindow([&](CMonitorDlg& w) {
        TEXTMETRIC tm{};
        ASSERT_TRUE(w.m_driveList.GetDC()->GetTextMetrics(&tm));
        const int avg = w.m_listHelper.AverageCharWidth();
        EXPECT_EQ(avg, tm.tmAveCharWidth);
        EXPECT_EQ(avg, 8);  // the gothic font's half-width cell at 12 points
        ASSERT_EQ(w.m_driveList.GetColumnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(w.m_driveList.GetColumnHeading(c), headings[c]);
            EXPECT_EQ(w.m_driveList.GetColumnWidth(c), chars[c] * avg + 8) << headings[c];
        }
    });
}

TEST(DriveColumns, WidthsForAnAverageWidthOfEight) {
    // The same formula without a window: the last column gives 30 * 8 + 8 = 248.
    const std::vector<int> expected = {56, 72, 104, 72, 56, 48, 48, 56, 248};
    std::vector<int> widths;
    widths.reserve(kDriveColumnCount);
    for (int c = 0; c < kDriveColumnCount; ++c) widths.push_back(DriveColumnWidth(c, 8));
    EXPECT_EQ(widths, expected);
    // Valid columns are 0 to 8, and the first index past them gives 0 instead of a width.
    EXPECT_EQ(DriveColumnWidth(9, 8), 0);
}

TEST_F(MainWindow, StartsWithItsTitleHintAndHiddenSerialList) {
    RunMainWindow([](CMonitorDlg& w) {
        EXPECT_EQ(w.GetWindowText(), "Zelvan Drive 2003 ver 1.0.0");
        EXPECT_EQ(w.m_statusText.GetWindowText(),
                  "指定ﾄﾞﾗｲﾌﾞのﾀﾞﾌﾞﾙｸﾘｯｸで、ﾘｶﾊﾞﾘ・手動ﾊﾞｯｸｱｯﾌﾟ等が行えます。");
        EXPECT_FALSE(w.m_serialList.IsWindowVisible());
        EXPECT_EQ(w.m_serialList.GetCount(), 0);
        EXPECT_TRUE(w.m_exitButton.IsWindowEnabled());
        EXPECT_TRUE(w.m_refreshButton.IsWindowEnabled());
        EXPECT_TRUE(testsupport::IsFocused(w.m_exitButton));
        EXPECT_EQ(w.m_busy, 0);
        // The about command is appended behind a separator, so its place is checked as well as its
        // id and text.
        const auto& about = w.GetSystemMenu(FALSE)->Entries();
        ASSERT_EQ(about.size(), 2u);
        EXPECT_TRUE(about[0].separator);
        EXPECT_EQ(about[1].id, 16u);
        EXPECT_EQ(about[1].text, "バージョン情報 ZLV12(&A)...");
    });
}

TEST_F(MainWindow, StatusLineChangesReachTheResponder) {
    RunMainWindow([](CMonitorDlg& w) { w.m_statusText.SetWindowText("copying... A.JPG - E:\\"); });
    // The list is compared whole, so the hint that the line shows from the start must not have
    // been reported as a status.
    EXPECT_EQ(scoped.script.Statuses(), std::vector<std::string>{"copying... A.JPG - E:\\"});
}

// The exit command by each of its routes ends the window with IDCANCEL and
// destroys the slots first.
struct ExitRoute {
    const char* name;
    // A plain function pointer, so a route's lambda cannot capture anything and gets the window as
    // its argument.
    void (*act)(CMonitorDlg&);
};

class MainWindowExit : public MainWindow, public testing::WithParamInterface<ExitRoute> {};

TEST_P(MainWindowExit, EndsTheWindowAfterDestroyingTheSlots) {
    const INT_PTR result = RunMainWindow([](CMonitorDlg& w) {
        GetParam().act(w);
        EXPECT_FALSE(w.IsRunning());
        // Checked in the body, while the window object still exists: the exit itself has to empty
        // the slots, not the destructor.
        for (const auto& slot : w.m_slots) EXPECT_EQ(slot, nullptr);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// The route's name becomes the end of the test's name, as in
// Routes/MainWindowExit.EndsTheWindowAfterDestroyingTheSlots/Escape.
INSTANTIATE_TEST_SUITE_P(
    Routes, MainWindowExit,
    testing::Values(
        ExitRoute{"Button", [](CMonitorDlg& w) { testsupport::ClickButton(w.m_exitButton); }},
        ExitRoute{"Escape", [](CMonitorDlg& w) { testsupport::PressKey(w, Key::Escape); }},
        ExitRoute{"CloseBox", [](CMonitorDlg& w) { testsupport::CloseWindow(w); }}),
    [](const testing::TestParamInfo<ExitRoute>& info) { return std::string(info.param.name); });

TEST_F(MainWindow, EnterDoesNotEndTheWindow) {
    const INT_PTR result = RunMainWindow([](CMonitorDlg& w) {
        testsupport::PressKey(w, Key::Enter);
        EXPECT_TRUE(w.IsRunning());
        // Enter is tried on the list as well as on the window, because a key press can arrive
        // through the control that has the focus.
        testsupport::PressKey(w.m_driveList, Key::Enter);
        EXPECT_TRUE(w.IsRunning());
        EXPECT_NE(w.m_slots[0], nullptr);
    });
    EXPECT_EQ(result, 99);
}

// While long work runs, no route may run the exit: it would pull the slots
// from under the work.
TEST_F(MainWindow, ExitIsRefusedWhileWorkRuns) {
    const INT_PTR result = RunMainWindow([](CMonitorDlg& w) {
        // Two separate states block the exit: disabled controls and a nonzero m_busy. This half
        // tests the first while m_busy is still 0.
        w.EnableControls(FALSE);
        EXPECT_FALSE(w.m_exitButton.IsWindowEnabled());
        EXPECT_FALSE(w.m_refreshButton.IsWindowEnabled());
        EXPECT_FALSE(w.m_driveList.IsWindowEnabled());
        testsupport::ClickButton(w.m_exitButton);
        testsupport::PressKey(w, Key::Escape);
        testsupport::CloseWindow(w);
        // Called directly, past the disabled button, so the refusal must lie in the handler and
        // not only in the button's state.
        w.OnExit();
        EXPECT_TRUE(w.IsRunning());
        // The controls are enabled again first, so that only m_busy can refuse the next two
        // routes.
        w.EnableControls(TRUE);
        w.m_busy = 1;  // a file backup or recovery, nested below a pump
        testsupport::PressKey(w, Key::Escape);
        testsupport::CloseWindow(w);
        EXPECT_TRUE(w.IsRunning());
        EXPECT_NE(w.m_slots[25], nullptr);
        w.m_busy = 0;
        // With both states cleared the same key ends the window, which shows that the earlier
        // refusals came from the states and not from a key that has no effect.
        testsupport::PressKey(w, Key::Escape);
        EXPECT_FALSE(w.IsRunning());
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
