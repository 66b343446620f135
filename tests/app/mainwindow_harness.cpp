#include "tests/app/mainwindow_harness.h"

#include "tests/support/posttoloop.h"

namespace mainwindowtest {

namespace {

class TestWindow : public CMonitorDlg {
  public:
    explicit TestWindow(const std::function<void(CMonitorDlg&)>& body) : m_body(body) {}

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        testsupport::PostToEventLoop([this] {
            m_body(*this);
            if (IsRunning()) EndDialog(99);
        });
        return result;
    }

  private:
    const std::function<void(CMonitorDlg&)>& m_body;
};

}  // namespace

INT_PTR RunMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    TestWindow window(body);
    return window.DoModal();
}

}  // namespace mainwindowtest
