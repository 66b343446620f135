#include "app/zlv12dlg.h"

// Placeholder: replaced by the image backup.
int CMonitorDlg::BackupImage(int) { return 0; }
