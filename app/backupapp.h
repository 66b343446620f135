#pragma once

#include "framework/winapp.h"

#include <string>

// `standardRoot`: the backup root offered when the settings name none; empty
// for the working folder's BACKUP.
class CBackupApp : public CWinApp {
  public:
    explicit CBackupApp(std::string standardRoot = {}) : m_standardRoot(std::move(standardRoot)) {}
    ~CBackupApp() override = default;
    BOOL InitInstance() override;

  private:
    std::string m_standardRoot;
};
