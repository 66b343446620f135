/*
 * Checks which system commands open the modal About box. A closure is posted to the event loop
 * before DispatchSysCommand, so that it runs while the box holds that call. It copies what it sees
 * into Seen and clicks OK, and the expectations are evaluated once the main window has gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/visibility_window.h"
#include "tests/support/modalwindow.h"
#include "tests/support/posttoloop.h"

namespace {

struct AboutCase {
    const char* name;
    UINT command;
    bool opensAbout;
};

struct Seen {
    bool opened = false;
    std::string title;
    std::vector<std::string> labels;
    bool clickedOk = false;
    bool closedByOk = false;
};

class AboutCommand : public testing::TestWithParam<AboutCase> {};

TEST_P(AboutCommand, OpensTheAboutBoxOnlyForItsCommand) {
    Seen seen;
    visibilitytest::RunMainWindow(0, [&](CMonitorDlg& window) {
        testsupport::PostToEventLoop([&] {
            // A modal window bearing the main window's own title does not count as the About box.
            seen.opened = testsupport::HasModalWindow() &&
                          testsupport::ModalWindowTitle() != window.GetWindowText();
            if (!seen.opened) return;
            seen.title = testsupport::ModalWindowTitle();
            seen.labels = testsupport::ModalWindowLabels();
            seen.clickedOk = testsupport::ClickModalButton("OK");
        });
        window.DispatchSysCommand(GetParam().command, 0);
        // DispatchSysCommand returns once the About box has closed.
        seen.closedByOk = seen.clickedOk && window.IsRunning();
    });
    const AboutCase& c = GetParam();
    EXPECT_EQ(seen.opened, c.opensAbout);
    if (!c.opensAbout) return;
    EXPECT_EQ(seen.title, "バージョン情報 ZLV12");
    EXPECT_NE(std::find(seen.labels.begin(), seen.labels.end(), "ZLV12 Version 1.0"),
              seen.labels.end());
    EXPECT_TRUE(seen.closedByOk);
}

// Clearing the low four bits of 0x1F gives 0x10, which is 16, so the second case must open the box
// too; 0x20 stays 0x20 and must not.
const AboutCase kAboutCases[] = {
    {"AboutCommand", 16, true},
    {"AboutCommandWithLowBitsSet", 0x1F, true},
    {"MinimizeCommand", 0xF020, false},
    {"OtherCommand", 0x20, false},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, AboutCommand, testing::ValuesIn(kAboutCases),
                         [](const testing::TestParamInfo<AboutCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
