#include "tests/support/recordingbackups.h"

namespace testsupport {

int RecordingBackups::BackupImage(WorkWindow& window, int index, BackupReport* report) {
    imageBackups.push_back(index);
    if (!imageBackup) return DriveBackups::BackupImage(window, index, report);
    BackupReport unused;
    return imageBackup(index, report != nullptr ? *report : unused);
}

void RecordingBackups::BackupFiles(WorkWindow& window, int index, BackupReport* report) {
    fileBackups.push_back(index);
    if (!fileBackup) return DriveBackups::BackupFiles(window, index, report);
    BackupReport unused;
    fileBackup(index, report != nullptr ? *report : unused);
}

void RecordingBackups::RecoverImage(WorkWindow& window, int index) {
    recoveries.push_back(index);
    if (!recovery) return DriveBackups::RecoverImage(window, index);
    recovery(index);
}

}  // namespace testsupport
