/*
 * Runs one modal session for a double-clicked drive row. The controls are disabled first, then the
 * slot's last look decides between a message box and the dialog. The action picked in the dialog
 * starts only after it has closed with IDOK, while the controls are still off. Results come back
 * through the dialog's public fields, and a written serial or label ends in a scan with the ticks
 * cleared.
 */
#include "dialogs/driveopslaunch.h"

#include <array>
#include <string>

#include "backup/backupreport.h"
#include "dialogs/driveopsdlg.h"
#include "drives/driveslot.h"
#include "drives/rightsnotice.h"
#include "drives/volumeidentity.h"
#include "drives/workwindow.h"
#include "run/backupnotice.h"
#include "run/drivebackups.h"

namespace {

// The slot's last look, not a new query; FAT, FAT12, FAT16 and FAT32 pass,
// and exFAT where the settings accept it.
bool IsFatDrive(WorkWindow& window, int index) {
    std::string fileSystem;
    const CDriveSlot* slot = window.Slot(index);
    if (slot != nullptr) slot->GetFileSystemName(fileSystem);
    return IsFatFileSystem(fileSystem, window.Options().exfat != 0);
}

// Runs with the dialog already closed. Image and file backups fill the blank report through its
// pointer, and the messages are built from it. An action without a case of its own does nothing.
void CarryOut(DriveOpsHost& host, int32_t action, int index) {
    DriveBackups& backups = host.Backups();
    BackupReport report;
    switch (action) {
        case kActionRecovery:
            backups.Recover(host.Work(), index);
            break;
        case kActionImageBackup:
            // A failure is told as the automatic run tells it.
            if (backups.Image(host.Work(), index, &report) == 0) {
                TellImageFailure(host.Work(), report, false);
            }
            break;
        case kActionFileBackup:
            backups.Files(host.Work(), index, &report);
            // Never silent about a backup that did not copy everything.
            if (report.filesDone && !report.FilesComplete()) {
                TellFinished(host.Work(), index, report, host.Work().Options().moveAfterBackup,
                             true);
            }
            break;
        default:
            break;
    }
}

// The caller must have found a slot for the index, since its serial is read here without a test.
// The fields have to be set before DoModal, which works on them.
void RunDialog(DriveOpsHost& host, int index) {
    CDriveOpsDlg dialog(host.Work().Drives());
    dialog.m_drive = index;
    dialog.m_serial = host.Work().Slot(index)->GetSerial();
    dialog.m_pSerialList = &host.SerialList();
    dialog.m_filter = host.SerialFilter();
    // Any other way out leaves the stored filter switch as it was and starts neither an action nor
    // a scan.
    if (dialog.DoModal() != IDOK) return;
    // The action still runs under the old filter setting; the new one is stored afterwards.
    CarryOut(host, dialog.m_action, index);
    host.SerialFilter() = dialog.m_filter;
    if (dialog.m_written == 1) ScanWithoutBackup(host);
}

}  // namespace

void OpenDriveOps(DriveOpsHost& host, int index) {
    if (index < 0 || index >= kDriveCount) return;
    WorkWindow& window = host.Work();
    window.EnableControls(FALSE);
    const CDriveSlot* slot = window.Slot(index);
    if (slot != nullptr && slot->QueryError() == platform::DeviceError::Access) {
        // A drive the user may not read is no drive of another format.
        window.MessageBox(MissingRightsText(window.Drives(), static_cast<char>('A' + index)),
                          MB_OK);
    } else if (!IsFatDrive(window, index)) {
        window.MessageBox(kNotFatText, MB_OK);
    } else {
        RunDialog(host, index);
    }
    // Each branch above falls through to this line. A return added between the two EnableControls
    // calls would leave the window disabled.
    window.EnableControls(TRUE);
}

void ScanWithoutBackup(DriveOpsHost& host) {
    WorkWindow& window = host.Work();
    std::array<BOOL, kDriveCount> checked{};
    for (int row = 0; row < kDriveCount; ++row) {
        checked[row] = window.IsRowChecked(row);
        host.SetRowCheck(row, FALSE);
    }
    host.ScanDrives();
    // A loop of its own, because the scan covers all drives: a tick put back earlier could let a
    // later row be backed up.
    for (int row = 0; row < kDriveCount; ++row) host.SetRowCheck(row, checked[row]);
}
