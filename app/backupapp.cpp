#include "app/backupapp.h"

#include "app/zlv12dlg.h"

BOOL CBackupApp::InitInstance() {
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    CMonitorDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The window goes with this scope.
    m_pMainWnd = nullptr;
    return FALSE;
}
