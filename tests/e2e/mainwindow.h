#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/zlv12dlg.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/scriptedresponder.h"

// The main window in this process, offscreen, for what only its drive list
// shows; the test's body runs inside its event loop once start-up is done.
namespace e2etest {

// Records every text with m_busy at that moment, and lets a test act at the
// moment a text is shown (in the middle of a run or a backup).
class HookResponder : public ScriptedResponder {
  public:
    struct Seen {
        std::string text;
        int32_t busy;
    };
    const CMonitorDlg* window = nullptr;
    std::function<void(const std::string&)> onStatus;
    std::function<void(const std::string&)> onBox;
    std::vector<Seen> seen;  // boxes and balloons, in order

    int MessageBox(const std::string& text, UINT type) override;
    void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags) override;
    void StatusChanged(const std::string& text) override;
    // Boxes and balloons with exactly this text.
    int CountOf(const std::string& text) const;

  private:
    int32_t Busy() const { return window != nullptr ? window->m_busy : -1; }
};

// Installs the hook responder for the scope.
class ScopedHookResponder {
  public:
    HookResponder responder;

  private:
    testsupport::ScopedResponder m_installed{&responder};
};

// Starts the window in the current folder, runs body, ends it.
void RunMainWindow(const std::function<void(CMonitorDlg&)>& body);

std::string BackingUpText(char letter);

}  // namespace e2etest
