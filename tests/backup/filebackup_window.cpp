#include "tests/backup/filebackup_window.h"

#include "drives/volumeidentity.h"
#include "tests/support/posttoloop.h"

namespace filebackuptest {

namespace {

class TestWindow : public CMonitorDlg {
  public:
    explicit TestWindow(const std::function<void(CMonitorDlg&)>& body) : m_body(body) {}
    ~TestWindow() override {
        auto* recorder = dynamic_cast<BusyRecorder*>(&CurrentResponder());
        if (recorder != nullptr && recorder->window == this) recorder->window = nullptr;
    }

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        testsupport::PostToEventLoop([this] {
            m_body(*this);
            EndDialog(IDOK);
        });
        return result;
    }

  private:
    const std::function<void(CMonitorDlg&)>& m_body;
};

}  // namespace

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

ScopedRecorder::ScopedRecorder() : m_previous(SetResponder(&recorder)) {}
ScopedRecorder::~ScopedRecorder() {
    SetResponder(m_previous);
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
    TestWindow window(body);
    window.DoModal();
}

void BackUp(const Options& options, char letter, int times) {
    RunInMainWindow([&](CMonitorDlg& window) {
        ApplyOptions(window, options);
        for (int k = 0; k < times; ++k) window.BackupFiles(letter - 'A');
    });
}

}  // namespace filebackuptest
