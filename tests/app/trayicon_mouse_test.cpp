#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/notifyicon.h"
#include "tests/support/traydriver.h"

namespace {

using testsupport::IconEvent;

struct MouseCase {
    const char* name;
    std::vector<IconEvent> events;
    std::vector<UINT> messages;
};

void PrintTo(const MouseCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayIconMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(TrayIconMouse, ReportsTheWindowsMouseMessages) {
    NotifyIcon icon;
    ASSERT_EQ(icon.Add(128, "tip"), TRUE);
    std::vector<UINT> messages;
    ASSERT_EQ(icon.SetCallback([&](UINT message) { messages.push_back(message); }), TRUE);
    for (IconEvent event : GetParam().events) testsupport::SendIconEvent(icon, event);
    EXPECT_EQ(messages, GetParam().messages);
}

const MouseCase kMouseCases[] = {
    {"Click", {IconEvent::Trigger}, {WM_LBUTTONDOWN}},
    // The second press of a double click is not a press.
    {"DoubleClick",
     {IconEvent::Trigger, IconEvent::DoubleClick},
     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    // A platform that reports only the double click still gets one press.
    {"DoubleClickWithoutItsFirstPress", {IconEvent::DoubleClick}, {WM_LBUTTONDOWN}},
    {"RightClick", {IconEvent::Context}, {WM_RBUTTONDOWN}},
    {"MiddleClick", {IconEvent::MiddleClick}, {WM_MBUTTONDOWN}},
};

INSTANTIATE_TEST_SUITE_P(Events, TrayIconMouse, testing::ValuesIn(kMouseCases),
                         [](const testing::TestParamInfo<MouseCase>& info) {
                             return std::string(info.param.name);
                         });

// A re-added icon has no callback until one is set again, as an add without NIF_MESSAGE.
TEST(TrayIconMouseRouting, ARemovedIconForgetsItsCallback) {
    NotifyIcon icon;
    EXPECT_EQ(icon.SetCallback([](UINT) {}), FALSE) << "no icon to modify yet";
    ASSERT_EQ(icon.Add(128, "tip"), TRUE);
    int calls = 0;
    icon.SetCallback([&](UINT) { ++calls; });
    testsupport::ClickIcon(icon);
    ASSERT_EQ(icon.Remove(), TRUE);
    EXPECT_EQ(icon.Tray(), nullptr);
    ASSERT_EQ(icon.Add(128, "tip"), TRUE);
    testsupport::ClickIcon(icon);
    EXPECT_EQ(calls, 1);
}

}  // namespace
