#include "app/zlv12dlg.h"

// Placeholder: replaced by the settings work.
void CMonitorDlg::SetUpLocations() {}
void CMonitorDlg::LoadSettings() {}
void CMonitorDlg::SaveSettings() {}
