#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/listhelper.h"
#include "app/trayicon.h"
#include "app/traymenu.h"
#include "drives/driveslot.h"
#include "drives/workwindow.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/listbox.h"
#include "framework/listctrl.h"
#include "run/autobackup.h"
#include "run/drivebackups.h"

// Set while the start-up hiding has not been undone.
extern int g_startHidden;

constexpr UINT kTrayIconId = 4096;
// The tray tip while no work runs.
constexpr const char* kIdleTip = "Zelvan version 1.0.0";

// The settings as a save writes them: key and value, in the save's order.
using SettingsValues = std::vector<std::pair<std::string, std::string>>;

// The main window. The work it starts is done by the core (drives/, backup/);
// the members below that name that work forward to it, and the window serves
// the work through WorkWindow.
class CMonitorDlg : public CDialog, public WorkWindow, public StoppableWork {
  public:
    // `standardRoot`: the default backup root; empty for BACKUP in the working folder.
    explicit CMonitorDlg(std::string standardRoot = {});
    ~CMonitorDlg() override;

    // Means for long work (main window).
    void PumpMessages() override;
    bool StopRequested() override;
    void EnableControls(BOOL enable) override;
    // The tray menu's stop (app/devicechange.cpp).
    bool WorkRunning() const override;
    void RequestStop() override;

    // Automatic backup run (drives/autobackup.cpp).
    void RunAutoBackup();
    BOOL OnDeviceChange(UINT event, DWORD_PTR data) override;

    // Image backup (backup/imagebackup.cpp). Returns 1 on success.
    int BackupImage(int index);
    // Image recovery (backup/imagerecovery.cpp).
    void RecoverImage(int index);

    // File backup (backup/filebackup.cpp).
    void BackupFiles(int index);

    // Backup folder creation (backup/folderchain.cpp).
    void CreateFolderChain(const std::string& path);

    // Settings file (app/settings.cpp).
    void LoadSettings();
    void SaveSettings();
    SettingsValues CurrentSettings() const;
    void WriteSettings(const SettingsValues& values);
    // A tick, an option, the serial list or the root may have changed: saved
    // soon, once no work is running (app/settingskeeper.cpp).
    void SettingsMayHaveChanged();

    // The 基本設定 button, command 1006 (app/settingscommand.cpp).
    void OnSettingsButton();

    // The exit command.
    void OnExit();
    // A second start in this folder: the window comes forward (app/visibility.cpp).
    void OnSecondStart();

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
    std::string m_standardRoot;  // as given; SetUpLocations makes m_defaultRoot of it
    int32_t m_busy = 0;
    bool m_pacedStatus = false;  // a file backup runs: status texts at the screen's pace
    std::array<std::unique_ptr<CDriveSlot>, kDriveCount> m_slots;
    // The drive map beside the settings file, fixed at start-up (SetUpLocations).
    std::unique_ptr<platform::DriveMap> m_driveMap;
    int m_appIcon = 128;
    CListCtrl m_driveList;
    CButton m_exitButton;
    CButton m_refreshButton;
    CProgressCtrl m_progress;
    CStatic m_statusText;
    CListBox m_serialList;
    // The work the window's commands and the automatic run start on a drive.
    DriveBackups m_backups;

    // What the work needs from its window (WorkWindow).
    const platform::DriveMap& Drives() const override { return *m_driveMap; }
    CDriveSlot* Slot(int index) override;
    WorkOptions Options() const override;
    int32_t& Busy() override { return m_busy; }
    bool IsSerialRegistered(uint32_t serial) const override;
    void SetStatusText(const std::string& text) override;
    bool PaceStatus(bool paced) override;
    std::string StatusText() const override;
    void ShowStatusNow() override;
    void NoteBackupFolder(const std::string& folder) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    std::string SetWorkPhase(const std::string& phase) override;
    void SetCellText(int row, int column, const std::string& text) override;
    BOOL IsRowChecked(int row) const override;
    void ClearRowHighlight(int row) override;
    int MessageBox(const std::string& text, UINT type) override;
    void ShowBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) override;
    void ShowFolderBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) override;
    std::optional<std::string> OpenFileDialog(const FileOpenRequest& request) override;
    BOOL IsMinimized() override { return IsIconic(); }
    void BringToFront() override;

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

    // --- main window ---
    bool m_starting = false;  // OnInitDialog is under way (exit is refused)
    void AddDriveRow(int index);
    // The drive operations dialog (app/driveopshost.cpp).
    void OnDriveDoubleClick(int item);
    void OnDriveRowMenu(int item);

    // --- automatic backup run ---
    AutoBackupRun m_autoBackup{*this, m_backups, [this] { AfterOutermostRun(); }};
    void AfterOutermostRun();
    bool m_pendingExit = false;  // a signal asked for the exit while it was refused
    bool m_workRunning = false;  // between the work's disabling and enabling of the controls
    bool m_stopChosen = false;   // the tray menu's stop, until the work ends
    struct AutoRunHooks;         // device watch, signal exit: app/autorunhooks.h
    std::shared_ptr<AutoRunHooks> m_autoRun;
    // Starts the device watch and the signal exit (start-up, before the drives).
    void StartDeviceWatch();
    // Stops them (the exit command).
    void StopDeviceWatch();
    // Runs a held scan once m_busy is 0, then a held exit once exit is allowed.
    void ServePendingWork();
    bool ExitAllowed();

    // --- settings kept between exits ---
    struct SettingsKeeper;
    std::shared_ptr<SettingsKeeper> m_keeper;
    // From the end of start-up; the exit command ends it.
    void KeepSettings();
    void SaveChangedSettings();

  public:
    // The pause before the device is opened; a bench of the copy sets it to 0.
    uint32_t m_imageSettleMs = 3000;
    int32_t m_exfat = 1;  // [DESKTOP] EXFAT

  private:
    // --- tray icon and visibility ---
    // A shown window; on the way to the start-up hiding while it is in force.
    void OnShown() override;
    // A minimized window that is still shown is hidden, leaving the icon.
    void HideIfMinimized();
    // Our own ShowWindow steps, with the window-state hooks held until the last.
    void RunShowSequence(std::initializer_list<int> commands);
    // Shown as the icon's click shows it.
    void ShowHiddenWindow();
    bool m_inShowSequence = false;

    // --- the tray tip and the status line during work (app/worktip.cpp) ---
    void ShowWorkTip();
    // The status line: the work's own text, in the file backup with the bar's
    // share and the time left after it.
    std::string ComposedStatus() const;
    void ShowWorkStatus();
    void ShowStatusLine(const std::string& shown);
    std::string m_workStatus;   // as the work wrote it
    std::string m_shownStatus;  // and as the line shows it
    std::string m_workPhase;
    int m_progressLower = 0;
    int m_progressUpper = 0;
    int m_progressPos = 0;
    uint32_t m_phaseStartMs = 0;
};
