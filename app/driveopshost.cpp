// The main window's side of the drive operations dialog.
#include "app/zlv12dlg.h"
#include "dialogs/driveopslaunch.h"
#include "framework/menu.h"

namespace {

// Lends the dialog the main window's own members by reference, so a change made through it, such
// as to the serial filter, is a change to the window itself. It must not outlive the window.
class MainWindowOpsHost : public DriveOpsHost {
  public:
    explicit MainWindowOpsHost(CMonitorDlg& window) : m_window(window) {}
    WorkWindow& Work() override { return m_window; }
    DriveBackups& Backups() override { return m_window.m_backups; }
    CListBox& SerialList() override { return m_window.m_serialList; }
    int32_t& SerialFilter() override { return m_window.m_serialFilter; }
    void SetRowCheck(int row, BOOL checked) override {
        m_window.m_driveList.SetCheck(row, checked);
    }
    void ScanDrives() override { m_window.RunAutoBackup(); }

  private:
    CMonitorDlg& m_window;
};

}  // namespace

void CMonitorDlg::OnDriveDoubleClick(int item) {
    // The host ends with this call, so nothing may keep a reference to it afterwards.
    MainWindowOpsHost host(*this);
    OpenDriveOps(host, item);
}

void CMonitorDlg::OnDriveRowMenu(int item) {
    constexpr UINT kOpenDriveOps = 1;
    CMenu menu;
    menu.AppendMenu(MF_STRING, kOpenDriveOps, "個別ドライブ処理(&O)...");
    // Any result other than the one command opens nothing; the command takes the same path as a
    // double click.
    if (TrackPopupMenu(menu, m_driveList) == kOpenDriveOps) OnDriveDoubleClick(item);
}
