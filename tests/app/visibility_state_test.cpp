/*
 * Runs the main window through short sequences of user actions and compares the state it ends in.
 * Each Case gives the STARTMIN value and the steps; Perform carries them out one by one inside the
 * window's event loop. Visibility, minimized state, g_startHidden and the tray icon are read
 * before the window closes, while the balloons come back in the Outcome of RunMainWindow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/visibility_window.h"
#include "tests/support/traydriver.h"

namespace {

using visibilitytest::Balloon;
using visibilitytest::HiddenBalloon;
using visibilitytest::StartUpBalloon;

enum class Step {
    ClickIcon,
    DoubleClickIcon,
    RightClickIcon,
    MiddleClickIcon,
    MinimizeByTitleBar,
    ClickActivate,
    KeyboardActivate,
    TurnOnStartMin,  // as the settings dialog does, after start-up
    DeviceChange,    // one that starts no scan
};

// The first group of fields is input, startMinimized going into the settings file and steps into
// Perform; the fields from visible on are the state expected after the last step.
struct Case {
    const char* name;
    int startMinimized;
    std::vector<Step> steps;
    bool visible;
    bool minimized;
    int startHidden;
    std::vector<Balloon> balloons;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

void Perform(CMonitorDlg& window, Step step) {
    const NotifyIcon& icon = window.m_trayIcon.Icon();
    switch (step) {
        case Step::ClickIcon:
            testsupport::ClickIcon(icon);
            break;
        case Step::DoubleClickIcon:
            testsupport::DoubleClickIcon(icon);
            break;
        case Step::RightClickIcon:
            testsupport::SendIconEvent(icon, testsupport::IconEvent::Context);
            break;
        case Step::MiddleClickIcon:
            testsupport::SendIconEvent(icon, testsupport::IconEvent::MiddleClick);
            break;
        case Step::MinimizeByTitleBar:
            testsupport::MinimizeByTitleBar(window);
            break;
        case Step::ClickActivate:
            testsupport::ActivateByClick(window);
            break;
        case Step::KeyboardActivate:
            testsupport::ActivateByKeyboard(window);
            break;
        case Step::TurnOnStartMin:
            // Written straight into the running window. The cases with this step start with 0, so
            // the window is already shown and just the later activation and minimize steps meet
            // the value 1.
            window.m_startMinimized = 1;
            break;
        case Step::DeviceChange:
            window.OnDeviceChange(0x0007, 0);
            break;
    }
    // Lets the events of this step be handled before the next step or the final reads; without it,
    // two clicks could be judged against a state the first had not yet changed.
    testsupport::SettleEvents();
}

class VisibilityStates : public testing::TestWithParam<Case> {};

TEST_P(VisibilityStates, EndsInTheExpectedState) {
    const Case& c = GetParam();
    bool visible = false, minimized = false, iconAdded = false;
    // No case expects -1, so a body that never ran fails the comparison instead of matching by
    // chance.
    int startHidden = -1;
    const visibilitytest::Outcome outcome =
        visibilitytest::RunMainWindow(c.startMinimized, [&](CMonitorDlg& window) {
            for (Step step : c.steps) Perform(window, step);
            // The state is copied out here because the window is destroyed before RunMainWindow
            // returns.
            visible = window.IsWindowVisible() != FALSE;
            minimized = window.IsIconic() != FALSE;
            startHidden = g_startHidden;
            iconAdded = window.m_trayIcon.Icon().IsAdded();
        });
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(minimized, c.minimized);
    EXPECT_EQ(startHidden, c.startHidden);
    EXPECT_TRUE(iconAdded) << "the icon stays while the window hides";
    // Compares the whole list, so a missing, extra, reordered or differently worded balloon fails,
    // as does another timeout or flag.
    EXPECT_EQ(outcome.balloons, c.balloons);
}

// The rule behind the rows: while g_startHidden is 1, hiding is silent; a restore from the hidden
// state sets it to 0, and from then on hiding shows HiddenBalloon. In IconClicksToggle the first
// click hides silently, the second shows the window and clears the flag, and the third hides it
// with the balloon, leaving the start-up and hidden balloons in that order. A click activation
// clears the flag too, but just with start-minimized on; a keyboard activation leaves it at 1.
const Case kCases[] = {
    {"StartsShownWithTheStartUpBalloon", 0, {}, true, false, 1, {StartUpBalloon()}},
    {"StartMinHidesWithoutABalloon", 1, {}, false, true, 1, {}},
    {"TitleBarMinimizeBeforeAnyRestoreHidesSilently",
     0,
     {Step::MinimizeByTitleBar},
     false,
     true,
     1,
     {StartUpBalloon()}},
    {"IconClickWhileShownHidesSilentlyBeforeAnyRestore",
     0,
     {Step::ClickIcon},
     false,
     true,
     1,
     {StartUpBalloon()}},
    {"IconClickWhileHiddenShowsAndEndsStartUpHiding", 1, {Step::ClickIcon}, true, false, 0, {}},
    {"MinimizeAfterARestoreHidesWithTheBalloon",
     1,
     {Step::ClickIcon, Step::MinimizeByTitleBar},
     false,
     true,
     0,
     {HiddenBalloon()}},
    {"IconClicksToggle",
     0,
     {Step::ClickIcon, Step::ClickIcon, Step::ClickIcon},
     false,
     true,
     0,
     {StartUpBalloon(), HiddenBalloon()}},
    {"IconClickHidesAfterARestore",
     1,
     {Step::ClickIcon, Step::ClickIcon},
     false,
     true,
     0,
     {HiddenBalloon()}},
    {"DoubleClickWhileHiddenShowsOnce", 1, {Step::DoubleClickIcon}, true, false, 0, {}},
    {"DoubleClickWhileShownHidesOnce",
     1,
     {Step::ClickIcon, Step::DoubleClickIcon},
     false,
     true,
     0,
     {HiddenBalloon()}},
    {"RightAndMiddleClickDoNothingWhileShown",
     0,
     {Step::RightClickIcon, Step::MiddleClickIcon},
     true,
     false,
     1,
     {StartUpBalloon()}},
    {"RightAndMiddleClickDoNothingWhileHidden",
     1,
     {Step::RightClickIcon, Step::MiddleClickIcon},
     false,
     true,
     1,
     {}},
    {"ClickActivationWithStartMinEndsStartUpHiding",
     0,
     {Step::TurnOnStartMin, Step::ClickActivate, Step::MinimizeByTitleBar},
     false,
     true,
     0,
     {StartUpBalloon(), HiddenBalloon()}},
    {"KeyboardActivationWithStartMinKeepsStartUpHiding",
     0,
     {Step::TurnOnStartMin, Step::KeyboardActivate, Step::MinimizeByTitleBar},
     false,
     true,
     1,
     {StartUpBalloon()}},
    {"ClickActivationWithoutStartMinKeepsStartUpHiding",
     0,
     {Step::ClickActivate, Step::MinimizeByTitleBar},
     false,
     true,
     1,
     {StartUpBalloon()}},
    {"DeviceChangeDuringStartUpHidingHidesAgain", 1, {Step::DeviceChange}, false, true, 1, {}},
    {"DeviceChangeAfterARestoreShowsTheWindow",
     1,
     {Step::ClickIcon, Step::MinimizeByTitleBar, Step::DeviceChange},
     true,
     false,
     0,
     {HiddenBalloon()}},
};

// The case name becomes part of the test name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(MainWindow, VisibilityStates, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
