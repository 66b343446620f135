#include "app/zlv12dlg.h"
#include "app/aboutdlg.h"

#include "app/drivecolumns.h"
#include "drives/drivecells.h"
#include "drives/interruptedrecovery.h"
#include "drives/volumedevice.h"
#include "framework/iconregistry.h"
#include "framework/winapp.h"
#include "res/resources.h"

namespace {

constexpr UINT kTrayCallbackMessage = 273;

void AddAboutCommand(CDialog& dialog) {
    const std::string about = LoadStringResource(101);
    if (about.empty()) return;
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kAboutCommand, about);
}

void AddDriveColumns(CListHelper& helper) {
    const int w = helper.AverageCharWidth();
    for (int column = 0; column < kDriveColumnCount; ++column) {
        helper.AddColumn(column, DriveColumnHeading(column), DriveColumnWidth(column, w));
    }
}

}  // namespace

CMonitorDlg::CMonitorDlg(std::string standardRoot)
    : CDialog(DialogTemplateById(102)), m_standardRoot(std::move(standardRoot)) {
    const IconResource icon = IconResourceById(m_appIcon);
    RegisterIconResource(m_appIcon, icon.data, icon.size);
    MapCommand(1002, [this] { RunAutoBackup(); });
    MapCommand(1006, [this] { OnSettingsButton(); });
}

// The slots are destroyed by the exit command, not here.
CMonitorDlg::~CMonitorDlg() = default;

void CMonitorDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1001, m_driveList);
    DDX_Control(dx, 2, m_exitButton);
    DDX_Control(dx, 1002, m_refreshButton);
    DDX_Control(dx, 1003, m_progress);
    DDX_Control(dx, 1004, m_statusText);
    DDX_Control(dx, 1013, m_serialList);
}

BOOL CMonitorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_starting = true;
    m_statusText.SetReportsStatus(true);
    // Leaving or refreshing before every slot exists would lose the ticks.
    m_exitButton.EnableWindow(FALSE);
    m_refreshButton.EnableWindow(FALSE);
    AddAboutCommand(*this);
    SetIcon(m_appIcon, TRUE);
    SetIcon(m_appIcon, FALSE);
    SetWindowText("Zelvan Drive 2003 ver 1.0.0");
    m_trayIcon.AddIcon(m_appIcon, kTrayIconId, this, kIdleTip);
    m_trayIcon.SetCallbackMessage(kTrayCallbackMessage, this);
    m_trayIcon.SetMenu(this);
    m_busy = 0;
    m_serialList.ResetContent();
    m_serialList.ShowWindow(SW_HIDE);
    SetUpLocations();
    StartDeviceWatch();
    m_driveList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    m_listHelper.AttachList(&m_driveList);
    AddDriveColumns(m_listHelper);
    for (int i = 0; i < kDriveCount; ++i) AddDriveRow(i);
    m_exitButton.EnableWindow(TRUE);
    m_refreshButton.EnableWindow(TRUE);
    LoadSettings();
    KeepSettings();
    TellInterruptedRecoveries(*this);
    m_starting = false;
    if (m_startMinimized == 0) {
        m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", "Zelvan 起動中", 1000, 1);
    } else if (!HasNotificationArea()) {
        // Minimized before it is first shown: a window manager may undo the
        // minimize of a window it is still taking on.
        ShowWindow(SW_SHOWMINNOACTIVE);
    }
    return TRUE;
}

void CMonitorDlg::AddDriveRow(int index) {
    PumpMessages();
    m_slots[index] = std::make_unique<CDriveSlot>(*m_driveMap, index);
    const int row = m_listHelper.AddRow(index, DriveRowLabel(index));
    m_driveList.SetItemData(row, static_cast<DWORD_PTR>(index));
    FillDriveRow(index);
    m_autoBackup.NoticeUnreadable(index);
}

void CMonitorDlg::FillDriveRow(int index) {
    const CDriveSlot& slot = *m_slots[index];
    if (!slot.IsPresent()) {
        for (int column : {kColumnType, kColumnSerial, kColumnSize, kColumnName}) {
            SetCellText(index, column, "");
        }
        return;
    }
    ShowIdentityCells(*this, index, slot);
    SetCellText(index, kColumnSize, "");
    VolumeHandle device = OpenVolumeDevice(*m_driveMap, index, VolumeMode::Read);
    if (!device) return;
    DISK_GEOMETRY geometry{};
    if (GetDiskGeometry(device, &geometry)) ShowGeometryCells(*this, index, geometry);
    CloseVolumeDevice(device);
}

void CMonitorDlg::OnExit() {
    // Never under a running scan, backup or recovery: they use the slots.
    if (m_starting || !ExitAllowed()) return;
    m_keeper.reset();  // this save is the last
    for (auto& slot : m_slots) slot.reset();
    StopDeviceWatch();
    SaveSettings();
    m_trayIcon.DeleteIcon(kTrayIconId, this);
    CDialog::OnCancel();
}

// Enter is not a way out: only the exit command saves and removes the icon.
void CMonitorDlg::OnOK() {}

void CMonitorDlg::OnCancel() {
    OnExit();
}

void CMonitorDlg::OnNotify(int controlId, int code, int item) {
    if (controlId != 1001) return;
    // Enter and the row's menu reach the drive operations from the keyboard too.
    if (code == NM_DBLCLK || code == NM_RETURN) OnDriveDoubleClick(item);
    if (code == NM_RCLICK) OnDriveRowMenu(item);
}

void CMonitorDlg::PumpMessages() {
    m_statusText.FlushPacedText(false);
    ProcessPendingEvents();
}

void CMonitorDlg::EnableControls(BOOL enable) {
    m_workRunning = enable == FALSE;
    // An outer run goes on after a nested one: its stop holds until it ends.
    if (enable != FALSE && !m_autoBackup.Running()) m_stopChosen = false;
    m_exitButton.EnableWindow(enable);
    m_refreshButton.EnableWindow(enable);
    m_driveList.EnableWindow(enable);
}
