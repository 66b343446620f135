#include "app/autoletters_setting.h"
#include "app/autorunhooks.h"
#include "app/zlv12dlg.h"
#include "framework/responder.h"

void CMonitorDlg::RunAutoBackup() {
    m_autoBackup.ScanDrives();
}

BOOL CMonitorDlg::OnDeviceChange(UINT event, DWORD_PTR) {
    return m_autoBackup.DeviceChanged(event);
}

// An exit held during a nested run finds the button already enabled.
void CMonitorDlg::AfterOutermostRun() {
    m_stopChosen = false;
    if (m_autoRun) m_autoRun->later.Post([this] { ServePendingWork(); });
}

void CMonitorDlg::StartDeviceWatch() {
    m_autoRun = std::make_shared<AutoRunHooks>();
    m_autoRun->deviceChanges = DeviceChangeSource::Start(
        this, *m_driveMap, AutoLettersFromSettings(m_iniPath, *m_driveMap));
    // With a window too: ended by a signal, it leaves as the exit command does.
    m_autoRun->signalExit = std::make_unique<SignalExit>([this] {
        m_pendingExit = true;
        ServePendingWork();
    });
    // Every piece of long work ends by enabling the exit button again.
    m_autoRun->exitButtonWatch =
        std::make_unique<EnableWatch>(m_exitButton, [this] { ServePendingWork(); });
}

void CMonitorDlg::StopDeviceWatch() {
    if (!m_autoRun) return;
    m_autoRun->stopped = true;
    if (m_autoRun->deviceChanges) m_autoRun->deviceChanges->Stop();
}

void CMonitorDlg::BringToFront() {
    constexpr UINT kFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
    if (IsIconic()) {
        if (g_startHidden == 0) ShowWindow(SW_SHOWNORMAL);
        PumpMessages();
    }
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, kFlags);
    PumpMessages();
    SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, kFlags);
    PumpMessages();
}

// Asked for by a signal, whether the loop has taken it up (held in
// m_pendingExit) or it still waits in the pipe.
bool CMonitorDlg::StopRequested() {
    return m_stopChosen || m_pendingExit ||
           (m_autoRun && m_autoRun->signalExit && m_autoRun->signalExit->Pending());
}

bool CMonitorDlg::WorkRunning() const {
    return m_workRunning || m_busy != 0 || m_autoBackup.Running();
}

void CMonitorDlg::RequestStop() {
    if (WorkRunning()) m_stopChosen = true;
}

bool CMonitorDlg::ExitAllowed() {
    return m_busy == 0 && !m_autoBackup.Running() && m_exitButton.IsWindowEnabled();
}

void CMonitorDlg::ServePendingWork() {
    if (!m_autoRun || m_autoRun->stopped || !HasWindow()) return;
    m_autoBackup.ServePendingScan();
    SettingsMayHaveChanged();
    if (m_pendingExit && ExitAllowed()) {
        m_pendingExit = false;
        // From the event loop, never from inside the work that just ended.
        m_autoRun->later.Post([this] {
            if (ExitAllowed()) {
                DispatchCommand(IDCANCEL, 0);
            } else {
                m_pendingExit = true;
            }
        });
    }
}
