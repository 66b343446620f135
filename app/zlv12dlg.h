#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/listhelper.h"
#include "app/trayicon.h"
#include "drives/driveslot.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/listbox.h"
#include "framework/listctrl.h"

// Set while the start-up hiding has not been undone.
extern int g_startHidden;

constexpr int kDriveCount = 26;
constexpr UINT kTrayIconId = 4096;

class CMonitorDlg : public CDialog {
public:
    CMonitorDlg();
    ~CMonitorDlg() override;

    // Means for long work (main window).
    void PumpMessages();
    void EnableControls(BOOL enable);

    // Automatic backup run (drives/autobackup.cpp).
    void RunAutoBackup();
    BOOL OnDeviceChange(UINT event, DWORD_PTR data) override;

    // Image backup (backup/imagebackup.cpp). Returns 1 on success.
    int BackupImage(int index);

    // File backup (backup/filebackup.cpp).
    void BackupFiles(int index);

    // Backup folder creation (backup/folderchain.cpp).
    void CreateFolderChain(const std::string& path);

    // Settings file (app/settings.cpp).
    void LoadSettings();
    void SaveSettings();

    // The exit command.
    void OnExit();

    // Members, in the order the window declares them.
    CTrayIcon m_trayIcon;
    int32_t m_doImage = 0;
    int32_t m_doFile = 0;
    int32_t m_moveAfterBackup = 0;
    int32_t m_startMinimized = 0;
    int32_t m_serialFilter = 0;
    std::string m_iniPath;
    CListHelper m_listHelper;
    std::string m_backupRoot;
    std::string m_defaultRoot;
    int32_t m_busy = 0;
    std::array<std::unique_ptr<CDriveSlot>, kDriveCount> m_slots;
    int m_appIcon = 128;
    CListCtrl m_driveList;
    CButton m_exitButton;
    CButton m_refreshButton;
    CProgressCtrl m_progress;
    CStatic m_statusText;
    CListBox m_serialList;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnNotify(int controlId, int code, int item) override;
    void OnActivate(UINT state, BOOL minimized) override;
    void OnMinimizedChanged(BOOL minimized) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;

private:
    // Main window start-up pieces.
    void SetUpLocations();
    void FillDriveRow(int index);

    // --- automatic backup run ---
    bool m_running = false;       // a scan is under way (exit is refused)
    bool m_pendingScan = false;   // a change came while m_busy was 1

    // --- image backup ---

    // --- file backup ---

    // --- settings ---

    // --- tray icon and visibility ---
};
