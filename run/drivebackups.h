#pragma once

struct BackupReport;
class WorkWindow;

// The work a run or the drive operations start on one drive: the image
// backup, the file backup and the image recovery of backup/, each with the
// status line paced as it needs. Tests put stand-ins in its place.
class DriveBackups {
  public:
    virtual ~DriveBackups() = default;
    // Returns 1 when the image is in place, else 0.
    virtual int Image(WorkWindow& window, int index, BackupReport* report);
    virtual void Files(WorkWindow& window, int index, BackupReport* report);
    virtual void Recover(WorkWindow& window, int index);
};
