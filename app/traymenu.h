#pragma once

#include <string>

#include "common/wintypes.h"

class CDialog;
class CMenu;

// A window whose long work the menu can stop ("中止", shown only while it runs).
class StoppableWork {
  public:
    virtual ~StoppableWork() = default;
    virtual bool WorkRunning() const = 0;
    // The work stops at its next safe point, as when the program is asked to end.
    virtual void RequestStop() = 0;
};

// The notification-area icon's menu, written afresh each time it opens. Show
// and hide act as a left click on the icon, About as the system menu's About
// command, and Exit as the exit button (IDCANCEL), greyed while that is.
// The backup folder entry opens the last backup's time folder, greyed until there is one.
void FillTrayMenu(CMenu& menu, const CDialog& window, const std::string& backupFolder);
// iconId: the icon whose left click shows or hides the window.
void ChooseTrayMenuEntry(CDialog& window, UINT iconId, UINT entry, const std::string& backupFolder);
// Opens the folder in the file manager; nothing when there is none yet.
void OpenBackupFolder(const std::string& folder);
