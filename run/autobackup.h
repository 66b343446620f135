#pragma once

#include <bitset>
#include <functional>
#include <string>
#include <utility>

#include "common/wintypes.h"

class DriveBackups;
class WorkWindow;

// The automatic backup run: a device change looks at every drive again and
// backs up those whose volume changed and whose row is ticked. Runs nest: a
// change handled in a pump of a run starts a run of its own.
class AutoBackupRun {
  public:
    // backups: the work it starts on a drive; afterOutermost: called when a
    // run that no other run encloses has ended.
    AutoBackupRun(WorkWindow& window, DriveBackups& backups,
                  std::function<void()> afterOutermost = {})
        : m_window(window), m_backups(backups), m_afterOutermost(std::move(afterOutermost)) {}

    void ScanDrives();
    BOOL DeviceChanged(UINT event);

    // A scan is under way (the exit is refused).
    bool Running() const { return m_running; }
    // A change came while m_busy was 1; it is looked at once m_busy is 0.
    bool PendingScan() const { return m_pendingScan; }
    // Serves a held change when nothing is busy any more; true when it ran.
    bool ServePendingScan();
    // Says once, while it lasts, that a drive's volume cannot be read for
    // want of rights, instead of leaving its row empty without a word.
    void NoticeUnreadable(int index);

  private:
    // The scan of one drive; true when it is to be backed up.
    bool ScanDrive(int index, std::string& fileSystem);
    void BackUpDrive(int index, const std::string& fileSystem);

    WorkWindow& m_window;
    DriveBackups& m_backups;
    std::function<void()> m_afterOutermost;
    bool m_running = false;
    bool m_pendingScan = false;
    std::bitset<26> m_unreadableTold;
};
