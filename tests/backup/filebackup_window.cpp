#include "tests/backup/filebackup_window.h"

#include "drives/volumeidentity.h"
#include "tests/support/loopedwindow.h"

namespace filebackuptest {

void BusyRecorder::Note() {
    busySeen.push_back(window != nullptr ? window->m_busy : -1);
}

int BusyRecorder::MessageBox(const std::string& text, UINT type) {
    Note();
    return ScriptedResponder::MessageBox(text, type);
}

void BusyRecorder::ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                               DWORD infoFlags) {
    Note();
    ScriptedResponder::ShowBalloon(title, text, timeoutMs, infoFlags);
}

void BusyRecorder::StatusChanged(const std::string& text) {
    Note();
    ScriptedResponder::StatusChanged(text);
    if (onStatus && window != nullptr) onStatus(*window);
}

void ApplyOptions(CMonitorDlg& window, const Options& options) {
    if (auto* recorder = dynamic_cast<BusyRecorder*>(&CurrentResponder())) {
        recorder->window = &window;
        recorder->busySeen.clear();
        recorder->Clear();
    }
    window.m_backupRoot = options.backupRoot;
    window.m_moveAfterBackup = options.moveAfterBackup;
    window.m_serialFilter = options.serialFilter;
    window.m_serialList.ResetContent();
    for (uint32_t serial : options.registered) {
        const int at = window.m_serialList.AddString(SerialText(serial));
        window.m_serialList.SetItemData(at, serial);
    }
}

void RunInMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    const CMonitorDlg* shown = nullptr;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& window) {
            shown = &window;
            body(window);
        },
        IDOK);
    // The window is gone: the recorder must not read it afterwards.
    auto* recorder = dynamic_cast<BusyRecorder*>(&CurrentResponder());
    if (recorder != nullptr && recorder->window == shown) recorder->window = nullptr;
}

void BackUp(const Options& options, char letter, int times) {
    RunInMainWindow([&](CMonitorDlg& window) {
        ApplyOptions(window, options);
        for (int k = 0; k < times; ++k) window.BackupFiles(letter - 'A');
    });
}

}  // namespace filebackuptest
