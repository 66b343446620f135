/*
 * The drive index is noted before anything runs, so a job that fails or throws is still on record;
 * the call then goes either to the test's function or to the DriveBackups base.
 */
#include "tests/support/recordingbackups.h"

namespace testsupport {

int RecordingBackups::Image(WorkWindow& window, int index, BackupReport* report) {
    imageBackups.push_back(index);
    if (!imageBackup) return DriveBackups::Image(window, index, report);
    BackupReport unused;
    return imageBackup(index, report != nullptr ? *report : unused);
}

void RecordingBackups::Files(WorkWindow& window, int index, BackupReport* report) {
    fileBackups.push_back(index);
    if (!fileBackup) return DriveBackups::Files(window, index, report);
    BackupReport unused;
    fileBackup(index, report != nullptr ? *report : unused);
}

void RecordingBackups::Recover(WorkWindow& window, int index) {
    recoveries.push_back(index);
    if (!recovery) return DriveBackups::Recover(window, index);
    recovery(index);
}

}  // namespace testsupport
