/*
 * Runs a caller's function inside the real main dialog: a small application opens the window
 * modally, and the window queues the function during its own initialisation and closes itself when
 * the function returns.
 */
#include "bench/support/benchwindow.h"

#include <utility>

#include "app/zlv12dlg.h"
#include "framework/deferredcalls.h"
#include "framework/winapp.h"

namespace {

using Body = std::function<void(CMonitorDlg&)>;

class BenchWindow : public CMonitorDlg {
  public:
    explicit BenchWindow(const Body& body) : m_body(body) {}

  protected:
    BOOL OnInitDialog() override {
        const BOOL init = CMonitorDlg::OnInitDialog();
        m_calls.Post([this] {
            m_body(*this);
            EndDialog(IDOK);
        });
        return init;
    }

  private:
    // Held by reference, so the caller's function has to outlive the window and its queued call.
    const Body& m_body;
    DeferredCalls m_calls;
};

class BenchApp : public CWinApp {
  public:
    explicit BenchApp(const Body& body) : m_body(body) {}
    BOOL InitInstance() override {
        BenchWindow window(m_body);
        window.DoModal();
        return FALSE;
    }

  private:
    const Body& m_body;
};

}  // namespace

void RunInBenchWindow(const Body& body) {
    BenchApp app(body);
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    app.Run(1, argv);
}
