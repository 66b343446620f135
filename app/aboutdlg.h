#pragma once

#include "framework/dialog.h"

// The About box: dialog template 100, no handlers and no data of its own.
class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
};
