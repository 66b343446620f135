/*
 * Forwards the body to the shared window loop, with 99 as fallback result.
 */
#include "tests/app/mainwindow_harness.h"

#include "tests/support/loopedwindow.h"

namespace mainwindowtest {

INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    return testsupport::RunMainWindow(body, 99);
}

}  // namespace mainwindowtest
