#include "tests/app/mainwindow_harness.h"

#include "tests/support/loopedwindow.h"

namespace mainwindowtest {

INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    testsupport::LoopedMainWindow window([&body](CMonitorDlg& w) {
        body(w);
        if (w.IsRunning()) w.EndDialog(99);
    });
    return window.DoModal();
}

}  // namespace mainwindowtest
