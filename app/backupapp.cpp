#include "app/backupapp.h"

#include "app/zlv12dlg.h"
#include "framework/responder.h"
#include "platform/host/hostfs.h"
#include "platform/sys/instancelock.h"

BOOL CBackupApp::InitInstance() {
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Two programs in one folder would fight over the devices and the settings.
    const platform::InstanceLock lock(platform::CurrentDirectory());
    if (!lock.taken()) {
        AfxMessageBox("Zelvan はこのフォルダで既に動いています。(" + lock.path() + ")",
                      MB_OK | MB_ICONWARNING);
        m_exitCode = 1;
        return FALSE;
    }
    CMonitorDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The window goes with this scope.
    m_pMainWnd = nullptr;
    return FALSE;
}
