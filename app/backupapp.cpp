#include "app/backupapp.h"

#include "app/zlv12dlg.h"
#include "framework/responder.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfs.h"
#include "platform/sys/instancelock.h"

namespace {

// A lock we could not take is no lock: a second program would go unnoticed.
std::string LockRefusal(const platform::InstanceLock& lock) {
    if (lock.state() == platform::InstanceLock::State::HeldElsewhere) {
        return "Zelvan はこのフォルダで既に動いています。(" + lock.path() + ")";
    }
    return "ロックファイルを開けないため起動できません。(" + lock.path() + ")\r\n" +
           platform::DescribeHostError({lock.error()});
}

}  // namespace

BOOL CBackupApp::InitInstance() {
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Two programs in one folder would fight over the devices and the settings.
    const platform::InstanceLock lock(platform::CurrentDirectory());
    if (lock.state() != platform::InstanceLock::State::Taken) {
        AfxMessageBox(LockRefusal(lock), MB_OK | MB_ICONWARNING);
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
