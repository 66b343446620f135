#pragma once

#include "framework/winapp.h"

class CBackupApp : public CWinApp {
  public:
    ~CBackupApp() override = default;
    BOOL InitInstance() override;
};
