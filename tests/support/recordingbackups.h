#pragma once

#include <functional>
#include <vector>

#include "backup/backupreport.h"
#include "run/drivebackups.h"

namespace testsupport {

// The work started on drives, recorded; each runs its stand-in when one is
// given and the real work of backup/ otherwise.
class RecordingBackups : public DriveBackups {
  public:
    std::vector<int> imageBackups;  // drive indexes, in order
    std::vector<int> fileBackups;
    std::vector<int> recoveries;
    std::function<int(int, BackupReport&)> imageBackup;
    std::function<void(int, BackupReport&)> fileBackup;
    std::function<void(int)> recovery;

    int Image(WorkWindow& window, int index, BackupReport* report) override;
    void Files(WorkWindow& window, int index, BackupReport* report) override;
    void Recover(WorkWindow& window, int index) override;
};

}  // namespace testsupport
