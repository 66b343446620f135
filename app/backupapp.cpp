#include "app/backupapp.h"

#include "app/zlv12dlg.h"
#include "framework/responder.h"
#include "framework/secondstart.h"
#include "platform/host/hostfs.h"
#include "platform/session/instancedoor.h"
#include "platform/session/instancelock.h"
#include "platform/sys/hosterror.h"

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
    const std::string folder = platform::CurrentDirectory();
    // Two programs in one folder would fight over the devices and the settings.
    const platform::InstanceLock lock(folder);
    if (lock.state() != platform::InstanceLock::State::Taken) {
        // Started from the menu again: the user wants the window that runs.
        const bool held = lock.state() == platform::InstanceLock::State::HeldElsewhere;
        if (held && !IsHeadless() && platform::InstanceDoor::Knock(folder)) return FALSE;
        AfxMessageBox(LockRefusal(lock), MB_OK | MB_ICONWARNING);
        m_exitCode = 1;
        return FALSE;
    }
    CMonitorDlg dlg(m_standardRoot);
    m_pMainWnd = &dlg;
    // A program without a window has none to bring forward: a second start
    // says that one runs.
    std::unique_ptr<SecondStartWatch> door;
    if (!IsHeadless()) {
        door = std::make_unique<SecondStartWatch>(folder, [&dlg] { dlg.OnSecondStart(); });
    }
    dlg.DoModal();
    // The window goes with this scope.
    m_pMainWnd = nullptr;
    return FALSE;
}
