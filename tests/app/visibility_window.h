#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/zlv12dlg.h"
#include "tests/support/scriptedresponder.h"

// The main window for the visibility tests: started offscreen in a fresh folder
// with STARTMIN set as asked, balloons recorded, the test's body run in its loop.
namespace visibilitytest {

struct Balloon {
    std::string title;
    std::string text;
    UINT timeoutMs;
    DWORD flags;
    bool operator==(const Balloon&) const = default;
};
void PrintTo(const Balloon& balloon, std::ostream* out);

// "Zelvan 起動中" and "ツールバーに隠しました" as the window shows them.
Balloon StartUpBalloon();
Balloon HiddenBalloon();

struct Outcome {
    std::vector<Balloon> balloons;  // in the order shown
};

// g_startHidden is 1 when the window starts, as in a fresh process. The body
// runs once the start-up (the start-up hiding too) has settled.
Outcome RunMainWindow(int startMinimized, const std::function<void(CMonitorDlg&)>& body);

}  // namespace visibilitytest
