/*
 * Runs the file backup in a RecordingWindow while a BusyRecorder notes the window's busy value at
 * each text. RunInRecordingWindow owns the window, ApplyOptions ties the recorder to it, and
 * BackUp joins the two for the usual case. The recorder holds a bare pointer to the window, so the
 * pointer is cleared before the window dies.
 */
#include "tests/backup/filebackup_window.h"

#include "backup/filebackup.h"
#include "backup/filebackup_run.h"

namespace filebackuptest {

void BusyRecorder::Note() {
    // -1 marks a text that came while no window was attached.
    busySeen.push_back(window != nullptr ? window->busy : -1);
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
    // The handler runs last, so the text and its busy value are already recorded when it changes
    // the window.
    if (onStatus && window != nullptr) onStatus(*window);
}

void ApplyOptions(testsupport::RecordingWindow& window, const Options& options) {
    // With another responder installed the cast gives null, and only the options are set.
    if (auto* recorder = dynamic_cast<BusyRecorder*>(&testsupport::WorkResponder())) {
        recorder->window = &window;
        recorder->busySeen.clear();
        recorder->Clear();
    }
    window.options.backupRoot = options.backupRoot;
    window.options.moveAfterBackup = options.moveAfterBackup;
    window.options.serialFilter = options.serialFilter;
    window.registered = options.registered;
}

void RunInRecordingWindow(const std::function<void(testsupport::RecordingWindow&)>& body) {
    testsupport::RecordingWindow window;
    body(window);
    // The window is gone: the recorder must not read it afterwards.
    auto* recorder = dynamic_cast<BusyRecorder*>(&testsupport::WorkResponder());
    // A recorder that has since been tied to a different window keeps that one.
    if (recorder != nullptr && recorder->window == &window) recorder->window = nullptr;
}

void BackUp(const Options& options, char letter, int times) {
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        ApplyOptions(window, options);
        // All rounds share one window, so its state carries over from one to the next. The letter
        // becomes a zero-based index: 'E' gives 4.
        for (int k = 0; k < times; ++k) FileBackup(window).BackupFiles(letter - 'A');
    });
}

std::vector<std::pair<std::string, platform::FindData>> CopyRoot(FileBackupRun& run,
                                                                 const std::string& dst) {
    std::vector<std::pair<std::string, platform::FindData>> files;
    platform::FindData entry;
    platform::SearchHandle search = run.FindFirst("E:\\*", entry);
    for (bool more = bool(search); more; more = run.FindNext(search, entry)) {
        const std::string path = "E:\\" + entry.name;
        // No separator is added, so dst must end with one.
        run.Copy(search, path, entry, dst + entry.name);
        files.emplace_back(path, entry);
    }
    return files;
}

}  // namespace filebackuptest
