#pragma once

#include <cstdint>
#include <string>

#include "framework/controls.h"
#include "framework/dialog.h"

// The basic settings: the five options and the backup root, worked on as
// copies that the main window fills before DoModal and takes back on IDOK.
class CSettingsDlg : public CDialog {
  public:
    CSettingsDlg();

    // Set from the check boxes only, so 0 or 1 after 設定.
    int32_t m_doImage = 0;
    int32_t m_doFile = 0;
    int32_t m_moveAfterBackup = 0;
    int32_t m_startMinimized = 0;
    int32_t m_serialFilter = 0;
    std::string m_backupRoot;
    std::string m_defaultRoot;  // offered by 標準フォルダ

    CButton m_doImageBox;
    CButton m_doFileBox;
    CButton m_moveBox;
    CEdit m_rootEdit;
    CButton m_startMinimizedBox;
    CButton m_serialFilterBox;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

  private:
    void Collect();
    void ApplyMoveEnable();
    void ConfirmMove();
    void BrowseRoot();
};
