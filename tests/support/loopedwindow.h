#pragma once

#include <functional>

#include "app/zlv12dlg.h"

namespace testsupport {

// The main window with `inLoop` run once from inside its modal loop, after
// start-up; inLoop decides how the window ends.
class LoopedMainWindow : public CMonitorDlg {
  public:
    explicit LoopedMainWindow(std::function<void(CMonitorDlg&)> inLoop);

  protected:
    BOOL OnInitDialog() override;

  private:
    std::function<void(CMonitorDlg&)> m_inLoop;
};

// Runs the main window in the current directory with body inside its loop once
// start-up is done; ends it with `leftRunning` when body left it running.
// Returns DoModal's result.
INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body, int leftRunning);

}  // namespace testsupport
