#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/wintypes.h"

class CDriveSlot;
namespace platform {
class DriveMap;
}

constexpr int kDriveCount = 26;

// The options and the backup root as the window holds them at the moment they
// are read, so a change made in the settings dialog holds from the next read.
struct WorkOptions {
    int32_t doImage = 0;
    int32_t doFile = 0;
    int32_t moveAfterBackup = 0;
    int32_t serialFilter = 0;
    std::string backupRoot;
    uint32_t imageSettleMs = 3000;  // the pause before the device is opened
    int32_t exfat = 1;              // exFAT is served where FAT is ([DESKTOP] EXFAT)
};

// What an open-file dialog shows: one filter entry and where it starts.
struct FileOpenRequest {
    std::string title;
    std::string filterName;
    std::string pattern;
    std::string initialFolder;
    std::string defaultExtension;
};

// The view long work shows itself and asks the user through: the status line
// with its pacing, the progress bar, the drive list's rows, boxes, questions
// and balloons, the event drain and the stop request, beside the state the
// work reads. It starts no work: the work starts its own (drivebackups.h).
// The main window implements it; tests of the work record it.
class WorkWindow {
  public:
    virtual ~WorkWindow() = default;

    // The window's state.
    virtual const platform::DriveMap& Drives() const = 0;
    virtual CDriveSlot* Slot(int index) = 0;
    virtual WorkOptions Options() const = 0;
    virtual int32_t& Busy() = 0;
    virtual bool IsSerialRegistered(uint32_t serial) const = 0;

    // Means for long work.
    virtual void PumpMessages() = 0;
    // True once the program was asked to end: long work stops at its next
    // safe point. Asking does not use the request up.
    virtual bool StopRequested() { return false; }
    virtual void EnableControls(BOOL enable) = 0;
    // The window may show a text later, at the screen's pace, while the
    // status is paced; otherwise it shows each text at once.
    virtual void SetStatusText(const std::string& text) = 0;
    // Sets whether status texts are paced; returns what was set before.
    virtual bool PaceStatus(bool paced) = 0;
    virtual std::string StatusText() const = 0;
    // Shows the latest status text now: a long step follows that would
    // otherwise leave the one before it on the screen.
    virtual void ShowStatusNow() {}
    // Where the last backup went, for the user to open from its notice.
    virtual void NoteBackupFolder(const std::string& /*folder*/) {}
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int position) = 0;
    // What runs, as the tray tip names it beside the bar's percentage
    // ("E: ファイルバックアップ"); empty when nothing runs. Returns the one before.
    virtual std::string SetWorkPhase(const std::string& phase) { return phase; }

    // The drive list: row i is drive 'A' + i.
    virtual void SetCellText(int row, int column, const std::string& text) = 0;
    virtual BOOL IsRowChecked(int row) const = 0;
    // Takes the selection and drop highlight off the row.
    virtual void ClearRowHighlight(int row) = 0;

    // The user: a modal box (IDOK or IDCANCEL), a balloon titled "Zelvan".
    virtual int MessageBox(const std::string& text, UINT type = MB_OK) = 0;
    virtual void ShowBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) = 0;
    // A balloon telling of the noted backup folder, which a click on it opens.
    virtual void ShowFolderBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) {
        ShowBalloon(text, timeoutMs, infoFlags);
    }
    // The open-file dialog (an existing file only); none when it was cancelled.
    virtual std::optional<std::string> OpenFileDialog(const FileOpenRequest& request) = 0;
    virtual BOOL IsMinimized() = 0;
    // Restores a minimized window and raises it above the others.
    virtual void BringToFront() = 0;
};
