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

}  // namespace testsupport
