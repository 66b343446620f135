#include "tests/support/loopedwindow.h"

#include <utility>

#include "tests/support/posttoloop.h"

namespace testsupport {

LoopedMainWindow::LoopedMainWindow(std::function<void(CMonitorDlg&)> inLoop)
    : m_inLoop(std::move(inLoop)) {
    // The settle pause only waits; tests of the work have no device to settle.
    m_imageSettleMs = 0;
}

BOOL LoopedMainWindow::OnInitDialog() {
    const BOOL result = CMonitorDlg::OnInitDialog();
    PostToEventLoop([this] { m_inLoop(*this); });
    return result;
}

INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body, int leftRunning) {
    LoopedMainWindow window([&body, leftRunning](CMonitorDlg& w) {
        body(w);
        if (w.IsRunning()) w.EndDialog(leftRunning);
    });
    return window.DoModal();
}

}  // namespace testsupport
