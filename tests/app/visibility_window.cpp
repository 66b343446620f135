#include "tests/app/visibility_window.h"

#include "tests/support/posttoloop.h"
#include "tests/support/testsupport.h"
#include "tests/support/traydriver.h"

namespace visibilitytest {

namespace {

class TestWindow : public CMonitorDlg {
  public:
    TestWindow(int startMinimized, const std::function<void(CMonitorDlg&)>& body) : m_body(body) {
        // The settings file says the same; this holds until it is loaded.
        m_startMinimized = startMinimized;
    }

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        testsupport::PostToEventLoop([this] {
            testsupport::SettleEvents();
            m_body(*this);
            testsupport::SettleEvents();
            if (IsRunning()) EndDialog(IDCANCEL);
        });
        return result;
    }

  private:
    const std::function<void(CMonitorDlg&)>& m_body;
};

class ScopedResponder {
  public:
    explicit ScopedResponder(Responder* responder) : m_previous(SetResponder(responder)) {}
    ~ScopedResponder() { SetResponder(m_previous); }

  private:
    Responder* m_previous;
};

std::vector<Balloon> BalloonsOf(const ScriptedResponder& recorder) {
    std::vector<Balloon> balloons;
    for (const ScriptedResponder::Shown& s : recorder.shown()) {
        if (s.kind == ScriptedResponder::Shown::Balloon) {
            balloons.push_back(Balloon{s.title, s.text, s.type, s.flags});
        }
    }
    return balloons;
}

}  // namespace

void PrintTo(const Balloon& balloon, std::ostream* out) {
    *out << '"' << balloon.title << "\" \"" << balloon.text << "\" " << balloon.timeoutMs
         << " ms, flags " << balloon.flags;
}

Balloon StartUpBalloon() {
    return Balloon{"Zelvan", "Zelvan 起動中", 1000, 1};
}

Balloon HiddenBalloon() {
    return Balloon{"Zelvan", "ツールバーに隠しました", 100, 0};
}

Outcome RunMainWindow(int startMinimized, const std::function<void(CMonitorDlg&)>& body) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    testsupport::WriteFile(dir / "ZVL12.ini", "[ZELVAN]\r\nDOIMAGE=0\r\nDOFILE=0\r\nSTARTMIN=" +
                                                  std::to_string(startMinimized) + "\r\n");
    ScriptedResponder recorder;
    ScopedResponder installed(&recorder);
    g_startHidden = 1;
    {
        TestWindow window(startMinimized, body);
        window.DoModal();
    }
    return Outcome{BalloonsOf(recorder)};
}

}  // namespace visibilitytest
