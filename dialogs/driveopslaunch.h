#pragma once

#include <cstdint>

#include "common/wintypes.h"

class CListBox;
class DriveBackups;
class WorkWindow;

// What the drive operations need of the main window beyond the work's window.
class DriveOpsHost {
  public:
    virtual ~DriveOpsHost() = default;
    // Its slots, controls and boxes, and the work the actions start.
    virtual WorkWindow& Work() = 0;
    virtual DriveBackups& Backups() = 0;
    virtual CListBox& SerialList() = 0;
    virtual int32_t& SerialFilter() = 0;
    virtual void SetRowCheck(int row, BOOL checked) = 0;
    // The scan of every drive (the run's ScanDrives).
    virtual void ScanDrives() = 0;
};

// The double click on drive row `index`: the FAT test, the dialog, then the
// chosen action, the filter switch, and after a write a scan that backs
// nothing up. An index that names no drive does nothing.
void OpenDriveOps(DriveOpsHost& host, int index);

// Runs the scan with every check box cleared, then puts the ticks back, so
// that what was written becomes the drives' baseline instead of a change.
void ScanWithoutBackup(DriveOpsHost& host);
