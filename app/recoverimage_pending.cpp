#include "app/zlv12dlg.h"

// Stands in until the image recovery lands.
int CMonitorDlg::RecoverImage(int) {
    return 0;
}
