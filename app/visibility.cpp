#include "app/zlv12dlg.h"

// Placeholder: replaced by the notification-area work.
BOOL CMonitorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CDialog::OnCommand(wParam, lParam);
}
void CMonitorDlg::OnActivate(UINT, BOOL) {}
void CMonitorDlg::OnMinimizedChanged(BOOL) {}
void CMonitorDlg::OnSysCommand(UINT id, LPARAM lParam) { CDialog::OnSysCommand(id, lParam); }
