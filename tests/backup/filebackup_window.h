#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/zlv12dlg.h"
#include "framework/scriptedresponder.h"
#include "tests/support/scopedresponder.h"

// The main window for the file backup tests: started offscreen in the current
// directory (drive map "drives/"), with the test's work done inside its loop.
namespace filebackuptest {

struct Options {
    std::string backupRoot;
    int32_t moveAfterBackup = 0;
    int32_t serialFilter = 0;
    std::vector<uint32_t> registered = {};  // entries of the serial list
};

// Records every text, and m_busy at the moment each one was shown.
class BusyRecorder : public ScriptedResponder {
  public:
    CMonitorDlg* window = nullptr;
    std::vector<int32_t> busySeen;
    // Runs at each status text, as a handler nested inside the backup would.
    std::function<void(CMonitorDlg&)> onStatus;

    int MessageBox(const std::string& text, UINT type) override;
    void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags) override;
    void StatusChanged(const std::string& text) override;

  private:
    void Note();
};

// Installs the recorder for the scope.
class ScopedRecorder {
  public:
    BusyRecorder recorder;

  private:
    testsupport::ScopedResponder m_installed{&recorder};
};

// Sets the options and, when the recorder is installed, starts it afresh for this window.
void ApplyOptions(CMonitorDlg& window, const Options& options);

// Runs the window, calls body inside its loop once start-up is done, ends it.
void RunInMainWindow(const std::function<void(CMonitorDlg&)>& body);

// One window run: options applied, the drive letter's file backup made `times` times.
void BackUp(const Options& options, char letter = 'E', int times = 1);

}  // namespace filebackuptest
