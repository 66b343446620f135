#include "app/zlv12dlg.h"

// Placeholder: replaced by the automatic backup run.
void CMonitorDlg::RunAutoBackup() {}
BOOL CMonitorDlg::OnDeviceChange(UINT, DWORD_PTR) { return TRUE; }
