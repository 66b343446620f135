#include "tests/e2e/mainwindow.h"

#include "tests/support/posttoloop.h"

namespace e2etest {
namespace {

class TestWindow : public CMonitorDlg {
  public:
    explicit TestWindow(const std::function<void(CMonitorDlg&)>& body) : m_body(body) {}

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

int HookResponder::MessageBox(const std::string& text, UINT type) {
    seen.push_back({text, Busy()});
    if (onBox) onBox(text);
    return ScriptedResponder::MessageBox(text, type);
}

void HookResponder::ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                                DWORD infoFlags) {
    seen.push_back({text, Busy()});
    ScriptedResponder::ShowBalloon(title, text, timeoutMs, infoFlags);
}

void HookResponder::StatusChanged(const std::string& text) {
    if (onStatus) onStatus(text);
    ScriptedResponder::StatusChanged(text);
}

int HookResponder::CountOf(const std::string& text) const {
    int n = 0;
    for (const Seen& s : seen) n += s.text == text ? 1 : 0;
    return n;
}

ScopedHookResponder::ScopedHookResponder() : m_previous(SetResponder(&responder)) {}

ScopedHookResponder::~ScopedHookResponder() {
    SetResponder(m_previous);
}

void RunMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    TestWindow window(body);
    window.DoModal();
}

std::string BackingUpText(char letter) {
    return std::string("ドライブ '") + letter +
           "' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。";
}

}  // namespace e2etest
