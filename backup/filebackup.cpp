#include <string>

#include "app/zlv12dlg.h"
#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "framework/oledatetime.h"
#include "platform/hostfs.h"

void CMonitorDlg::BackupFiles(int index) {
    m_busy = 1;
    if (RefuseBySerialFilter(index)) {
        m_busy = 0;
        return;
    }
    const COleDateTime started = COleDateTime::GetCurrentTime();
    const CDriveSlot& slot = *m_slots[index];
    const uint32_t serial = slot.GetSerial();
    std::string label;
    slot.GetLabel(label);
    const char letter = static_cast<char>('A' + index);

    std::string dst = VolumeBackupFolder(m_backupRoot, label, serial);
    CreateFolderChain(dst);
    dst += "/" + TimeFolderName(started);
    platform::MakeDirectory(dst);
    dst += "/" + std::string(1, letter);
    platform::MakeDirectory(dst);
    dst += "/";
    const std::string src = std::string(1, letter) + ":\\";

    const int32_t move = m_moveAfterBackup;
    FileBackupRun run(*m_driveMap, letter, dst, move == 1);
    run.BeginCopy();
    CopyTree(src, dst, run);
    run.EndCopy();
    if (move == 1) {
        run.BeginDelete();
        DeleteTreeFiles(src, run);
        run.EndDelete();
    }
    m_statusText.SetWindowText("");
    m_busy = 0;
}
