#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/drivefiles.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/workresponder.h"

// The file backup tests: the backup runs in a recording window in the current
// directory (drive map "drives/"), its texts recorded by a scripted responder.
class FileBackupRun;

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
    testsupport::RecordingWindow* window = nullptr;
    std::vector<int32_t> busySeen;
    // Runs at each status text, as a handler nested inside the backup would.
    std::function<void(testsupport::RecordingWindow&)> onStatus;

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
    testsupport::ScopedWorkResponder m_installed{&recorder};
};

// Sets the options and, when the recorder is installed, starts it afresh for this window.
void ApplyOptions(testsupport::RecordingWindow& window, const Options& options);

// Makes a recording window and calls body with it.
void RunInRecordingWindow(const std::function<void(testsupport::RecordingWindow&)>& body);

// One window: options applied, the drive letter's file backup made `times` times.
void BackUp(const Options& options, char letter = 'E', int times = 1);

// Copies the files in the card's root as the walk does; each with its path and entry.
std::vector<std::pair<std::string, platform::FindData>> CopyRoot(FileBackupRun& run,
                                                                 const std::string& dst);

}  // namespace filebackuptest
