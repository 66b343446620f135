#include "app/zlv12dlg.h"

// Placeholder: replaced by the file backup.
void CMonitorDlg::BackupFiles(int) {}
