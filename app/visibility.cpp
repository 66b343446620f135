#include <initializer_list>

#include "app/aboutdlg.h"
#include "app/zlv12dlg.h"

int g_startHidden = 1;

namespace {

constexpr UINT kHiddenBalloonMs = 100;

}  // namespace

BOOL CMonitorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (!HasWindow()) return TRUE;
    if (wParam != kTrayIconId) return CDialog::OnCommand(wParam, lParam);
    if (lParam != static_cast<LPARAM>(WM_LBUTTONDOWN)) return TRUE;
    if (IsWindowVisible()) {
        RunShowSequence({SW_MINIMIZE});
    } else {
        ShowHiddenWindow();
    }
    return TRUE;
}

void CMonitorDlg::ShowHiddenWindow() {
    RunShowSequence({SW_MINIMIZE, SW_SHOWNORMAL});
    g_startHidden = 0;
}

void CMonitorDlg::OnSecondStart() {
    if (!HasWindow()) return;
    if (!IsWindowVisible() || IsIconic()) ShowHiddenWindow();
    BringToFront();
    SetActiveWindow();
}

// Qt reports the minimized state as a truth value, not Windows' 32.
void CMonitorDlg::OnActivate(UINT state, BOOL minimized) {
    if (minimized) {
        HideIfMinimized();
    } else if (state == WA_CLICKACTIVE && g_startHidden == 1 && m_startMinimized != 0) {
        g_startHidden = 0;
    }
}

// With no notification area the window stays an ordinary minimized one, and
// its restore by the window manager stands for the click on the icon: the
// start-up hiding must not send it back.
void CMonitorDlg::OnMinimizedChanged(BOOL minimized) {
    if (minimized) {
        HideIfMinimized();
    } else if (!HasNotificationArea()) {
        g_startHidden = 0;
    }
}

void CMonitorDlg::OnShown() {
    if (m_inShowSequence || !IsWindowVisible()) return;
    if (g_startHidden == 1 && m_startMinimized != 0 && !IsIconic()) {
        // Only minimized where no icon could bring it back.
        if (HasNotificationArea()) {
            RunShowSequence({SW_HIDE, SW_SHOWMINNOACTIVE});
        } else {
            RunShowSequence({SW_SHOWMINNOACTIVE});
        }
        return;
    }
    HideIfMinimized();
}

void CMonitorDlg::HideIfMinimized() {
    // Hidden with no icon to click, the window would be lost for good.
    if (!HasNotificationArea()) return;
    if (m_inShowSequence || !IsIconic() || !IsWindowVisible()) return;
    // Hiding the active window deactivates it, which comes back here.
    m_inShowSequence = true;
    ShowWindow(SW_HIDE);
    m_inShowSequence = false;
    if (g_startHidden != 1) {
        m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", "ツールバーに隠しました",
                               kHiddenBalloonMs, 0);
    }
}

// Qt may show a window again after its state change was reported, so the hiding
// waits for the end of the sequence instead of running in the middle of it.
void CMonitorDlg::RunShowSequence(std::initializer_list<int> commands) {
    m_inShowSequence = true;
    for (int command : commands) ShowWindow(command);
    m_inShowSequence = false;
    HideIfMinimized();
}

void CMonitorDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == kAboutCommand) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}
