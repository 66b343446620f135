#pragma once

#include "framework/dialog.h"

// The system menu's command that opens the About box.
constexpr UINT kAboutCommand = 16;

// The About box: dialog template 100, no handlers and no data of its own.
class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
};
