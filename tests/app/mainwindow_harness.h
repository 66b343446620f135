#pragma once

#include <functional>

#include "app/zlv12dlg.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/scriptedresponder.h"

namespace mainwindowtest {

// Runs the main window in the current directory (drive map "drives/"); body
// runs inside its modal loop once start-up is done. Returns DoModal's result:
// the body's ending, or 99 when the body left the window running.
INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body);

}  // namespace mainwindowtest
