/*
 * Runs one main window from start-up to close for a test and returns the balloons it showed.
 * RunMainWindow writes the settings file, installs a recording responder, resets g_startHidden and
 * then enters DoModal, whose loop calls the test's body.
 */
#include "tests/app/visibility_window.h"

#include "tests/support/loopedwindow.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/support/traydriver.h"

namespace visibilitytest {

namespace {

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
    // Declared before the directory change, so that on return the working directory is left before
    // the folder is removed.
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    testsupport::WriteFile(dir / "ZVL12.ini", "[ZELVAN]\r\nDOIMAGE=0\r\nDOFILE=0\r\nSTARTMIN=" +
                                                  std::to_string(startMinimized) + "\r\n");
    ScriptedResponder recorder;
    testsupport::ScopedResponder installed(&recorder);
    // A global that an earlier test in this process may have left at 0.
    g_startHidden = 1;
    {
        testsupport::LoopedMainWindow window([&body](CMonitorDlg& w) {
            testsupport::SettleEvents();
            body(w);
            testsupport::SettleEvents();
            // Ends the loop so that DoModal returns; a body that has already closed the window is
            // left alone.
            if (w.IsRunning()) w.EndDialog(IDCANCEL);
        });
        // The settings file says the same; this holds until it is loaded.
        window.m_startMinimized = startMinimized;
        window.DoModal();
    }
    return Outcome{BalloonsOf(recorder)};
}

}  // namespace visibilitytest
