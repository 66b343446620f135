#include "run/autobackup.h"

#include <cstdio>

#include "backup/backupreport.h"
#include "drives/drivecells.h"
#include "drives/driveslot.h"
#include "drives/interruptedrecovery.h"
#include "drives/rightsnotice.h"
#include "drives/rootondrive.h"
#include "drives/serialfilter.h"
#include "drives/volumeidentity.h"
#include "drives/workwindow.h"
#include "platform/drivemap.h"
#include "run/backupnotice.h"
#include "run/drivebackups.h"

namespace {

// Arrival, removal and their kin carry this bit; the rest only raise the window.
constexpr UINT kVolumeEventBit = 0x8000;

constexpr const char* kNoFormat =
    "論理フォーマットが認識できません。\r\nメディアが挿入されているかどうか確認してください";

// A stopped backup keeps what it copied and deletes nothing from the card.
std::string StoppedText(int index) {
    char text[128];
    std::snprintf(text, sizeof text, "ドライブ '%c' のバックアップを中止しました", 'A' + index);
    return text;
}

std::string BackingUpText(int index) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ドライブ '%c' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
                  'A' + index);
    return text;
}

// The drive and why its card is not backed up.
std::string RefusedFormatText(int index, const std::string& fileSystem) {
    return std::string("ドライブ '") + static_cast<char>('A' + index) +
           "' : " + (fileSystem.empty() ? kNoFormat : kNotFatText);
}

std::string UnreadableText(const platform::DriveMap& map, int index) {
    const char letter = static_cast<char>('A' + index);
    return std::string("ドライブ '") + letter + "' を読み取れません\r\n" +
           MissingRightsText(map, letter);
}

}  // namespace

BOOL AutoBackupRun::DeviceChanged(UINT event) {
    m_window.BringToFront();
    if ((event & kVolumeEventBit) == 0) return TRUE;
    // Held, never waited for: the work that set m_busy is below us on the stack.
    if (m_window.Busy() == 0) {
        ScanDrives();
    } else {
        m_pendingScan = true;
    }
    return TRUE;
}

void AutoBackupRun::ScanDrives() {
    const bool outer = m_running;
    m_running = true;
    // This run looks at every drive, so whatever was held is looked at now.
    m_pendingScan = false;
    m_window.EnableControls(FALSE);
    for (int i = 0; i < kDriveCount; ++i) {
        m_window.PumpMessages();
        if (m_window.StopRequested()) break;
        std::string fileSystem;
        if (ScanDrive(i, fileSystem)) BackUpDrive(i, fileSystem);
    }
    m_window.Busy() = 0;
    m_window.EnableControls(TRUE);
    m_running = outer;
    if (!outer && m_afterOutermost) m_afterOutermost();
}

bool AutoBackupRun::ServePendingScan() {
    if (!m_pendingScan || m_window.Busy() != 0) return false;
    ScanDrives();
    return true;
}

void AutoBackupRun::NoticeUnreadable(int index) {
    const CDriveSlot* slot = m_window.Slot(index);
    const auto bit = static_cast<size_t>(index);
    if (slot == nullptr || slot->QueryError() != platform::DeviceError::Access) {
        m_unreadableTold.reset(bit);
        return;
    }
    if (m_unreadableTold.test(bit)) return;
    m_unreadableTold.set(bit);
    m_window.ShowBalloon(UnreadableText(m_window.Drives(), index), 10000, 2);
}

bool AutoBackupRun::ScanDrive(int index, std::string& fileSystem) {
    CDriveSlot* slot = m_window.Slot(index);
    if (slot == nullptr) return false;
    if (slot->RefreshSlot() == 0) {
        EmptyDriveCells(m_window, index);
        NoticeUnreadable(index);
        return false;
    }
    m_unreadableTold.reset(static_cast<size_t>(index));
    slot->GetFileSystemName(fileSystem);
    ShowIdentityCells(m_window, index, *slot);
    if (slot->IsChanged() == 1) TellIfRecoveryInterrupted(m_window, index);
    return slot->IsChanged() == 1 && m_window.IsRowChecked(index) != 0;
}

void AutoBackupRun::BackUpDrive(int index, const std::string& fileSystem) {
    if (!IsFatFileSystem(fileSystem, m_window.Options().exfat != 0)) {
        // Told in a balloon, not a box: an unattended run must not wait for a
        // click while the other cards wait behind it.
        m_window.ShowBalloon(RefusedFormatText(index, fileSystem), 10000, 2);
        return;
    }
    // The serial filter's box while the window is shown is the rule's own.
    if (RefuseBySerialFilter(m_window, index) || RefuseRootOnDrive(m_window, index, true)) return;
    m_window.ShowBalloon(BackingUpText(index), 10000, 1);
    BackupReport report;
    const bool image = m_window.Options().doImage != 0;
    if (image && m_backups.Image(m_window, index, &report) == 0) {
        if (report.stopped) return m_window.ShowBalloon(StoppedText(index), 5000, 1);
        TellImageFailure(m_window, report, m_window.Options().doFile != 0);
        return;
    }
    const int32_t move = m_window.Options().moveAfterBackup;
    const bool files = m_window.Options().doFile != 0;
    if (files) {
        m_backups.Files(m_window, index, &report);
        if (report.stopped) return m_window.ShowBalloon(StoppedText(index), 5000, 1);
        // A change that came during the file backup is looked at now.
        ServePendingScan();
    }
    if (image || files) TellFinished(m_window, index, report, move, files);
}
