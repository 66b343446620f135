#include "app/zlv12dlg.h"
#include "drives/autorunhooks.h"
#include "framework/responder.h"

namespace {

// Arrival, removal and their kin carry this bit; the rest only raise the window.
constexpr UINT kVolumeEventBit = 0x8000;

}  // namespace

void CMonitorDlg::StartDeviceWatch() {
    m_autoRun = std::make_shared<AutoRunHooks>();
    m_autoRun->deviceChanges = DeviceChangeSource::Start(this, *m_driveMap);
    if (IsHeadless()) {
        m_autoRun->signalExit = std::make_unique<SignalExit>([this] {
            m_pendingExit = true;
            ServePendingWork();
        });
    }
    // Every piece of long work ends by enabling the exit button again.
    m_autoRun->exitButtonWatch =
        std::make_unique<EnableWatch>(m_exitButton, [this] { ServePendingWork(); });
}

void CMonitorDlg::StopDeviceWatch() {
    if (!m_autoRun) return;
    m_autoRun->stopped = true;
    if (m_autoRun->deviceChanges) m_autoRun->deviceChanges->Stop();
}

BOOL CMonitorDlg::OnDeviceChange(UINT event, DWORD_PTR) {
    BringToFront();
    if ((event & kVolumeEventBit) == 0) return TRUE;
    // Held, never waited for: the work that set m_busy is below us on the stack.
    if (m_busy == 0) {
        RunAutoBackup();
    } else {
        m_pendingScan = true;
    }
    return TRUE;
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

bool CMonitorDlg::ExitAllowed() {
    return m_busy == 0 && !m_running && m_exitButton.IsWindowEnabled();
}

void CMonitorDlg::ServePendingWork() {
    if (!m_autoRun || m_autoRun->stopped || !HasWindow()) return;
    if (m_pendingScan && m_busy == 0) RunAutoBackup();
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
