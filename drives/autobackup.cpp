/*
 * Goes through the drives in order, refreshes each slot and its list row, and backs up those that
 * changed and are ticked. ScanDrive decides and passes the file system name on to BackUpDrive,
 * which runs the image backup before the file backup. Runs can nest, because messages are pumped
 * between drives and a held device change is served after a file backup. m_running, m_busy and
 * m_pendingScan are shared with the device change handling, which uses them to hold scans and
 * exits back.
 */
#include <cstdio>
#include <string>

#include "app/zlv12dlg.h"
#include "drives/autorunhooks.h"
#include "drives/volumeidentity.h"
#include "framework/responder.h"

namespace {

constexpr const char* kNotFat = "FAT系フォーマット以外処理できません";
constexpr const char* kNoFormat =
    "論理フォーマットが認識できません。\r\nメディアが挿入されているかどうか確認してください";
constexpr const char* kImageFailedNoFiles =
    "論理イメージバックアップに失敗しました。\r\nファイルバックアップはキャンセルされます";
constexpr const char* kImageFailed = "論理イメージバックアップに失敗しました。\r\n";

std::string BackingUpText(int index) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ドライブ '%c' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
                  'A' + index);
    return text;
}

}  // namespace

void CMonitorDlg::RunAutoBackup() {
    // A nested run puts back true here, so ExitAllowed keeps refusing until the outermost run has
    // ended.
    const bool outer = m_running;
    m_running = true;
    // This run looks at every drive, so whatever was held is looked at now.
    m_pendingScan = false;
    EnableControls(FALSE);
    for (int i = 0; i < kDriveCount; ++i) {
        // A device change handled here starts a nested run if m_busy is 0.
        PumpMessages();
        std::string fileSystem;
        if (ScanDrive(i, fileSystem)) BackUpDrive(i, fileSystem);
    }
    // Cleared before the controls are enabled, since enabling the exit button calls
    // ServePendingWork, which starts a held scan only when m_busy is 0.
    m_busy = 0;
    EnableControls(TRUE);
    m_running = outer;
    // An exit held during a nested run finds the button already enabled.
    if (!outer && m_autoRun) m_autoRun->later.Post([this] { ServePendingWork(); });
}

// True means the drive is to be backed up. The refresh uses a change up even when the row is not
// ticked: ticking it later does not bring the backup back until the drive changes again. A removed
// medium counts as a change in the slot but only empties the row.
bool CMonitorDlg::ScanDrive(int index, std::string& fileSystem) {
    CDriveSlot* slot = m_slots[index].get();
    if (slot == nullptr) return false;
    if (slot->RefreshSlot() == 0) {
        EmptyDriveRow(index);
        return false;
    }
    const std::string serial = SerialText(slot->GetSerial());
    std::string label;
    slot->GetFileSystemName(fileSystem);
    slot->GetLabel(label);
    m_driveList.SetItemText(index, 1, fileSystem);
    m_driveList.SetItemText(index, 2, serial);
    m_driveList.SetItemText(index, 8, label);
    return slot->IsChanged() == 1 && m_driveList.GetCheck(index) != 0;
}

void CMonitorDlg::EmptyDriveRow(int index) {
    for (int column = 1; column <= 8; ++column) m_driveList.SetItemText(index, column, "");
}

void CMonitorDlg::BackUpDrive(int index, const std::string& fileSystem) {
    // A case-sensitive prefix test: "FAT", "FAT16" and "FAT32" pass, "NTFS" and "exFAT" do not. An
    // empty name also fails and gets the message about an unrecognised format.
    if (fileSystem.compare(0, 3, "FAT") != 0) {
        AfxMessageBox(fileSystem.empty() ? kNoFormat : kNotFat);
        return;
    }
    if (RefuseBySerialFilter(index)) return;
    m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", BackingUpText(index).c_str(), 10000, 1);
    // A failed image ends the work on this drive, so no file backup follows it.
    if (m_doImage != 0 && BackupImage(index) == 0) {
        AfxMessageBox(m_doFile != 0 ? kImageFailedNoFiles : kImageFailed);
        return;
    }
    if (m_doFile != 0) {
        // The nested run clears m_pendingScan at its start, so this repeats only if another change
        // arrives meanwhile.
        BackupFiles(index);
        // A change that came during the file backup is looked at now.
        if (m_pendingScan && m_busy == 0) RunAutoBackup();
    }
}
