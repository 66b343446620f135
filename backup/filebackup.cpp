#include "backup/filebackup.h"

#include <string>

#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "backup/folderchain.h"
#include "drives/driveslot.h"
#include "drives/serialfilter.h"
#include "drives/workwindow.h"
#include "platform/clock.h"
#include "platform/hostfs.h"

void FileBackup::BackupFiles(int index) {
    int32_t& busy = m_window.Busy();
    busy = 1;
    if (RefuseBySerialFilter(m_window, index)) {
        busy = 0;
        return;
    }
    const platform::LocalTime started = platform::CurrentLocalTime();
    const CDriveSlot& slot = *m_window.Slot(index);
    const uint32_t serial = slot.GetSerial();
    std::string label;
    slot.GetLabel(label);
    const char letter = static_cast<char>('A' + index);

    std::string dst = VolumeBackupFolder(m_window.Options().backupRoot, label, serial);
    CreateFolderChain(dst);
    dst += "/" + TimeFolderName(started);
    platform::MakeDirectory(dst);
    dst += "/" + std::string(1, letter);
    platform::MakeDirectory(dst);
    dst += "/";
    const std::string src = std::string(1, letter) + ":\\";

    const int32_t move = m_window.Options().moveAfterBackup;
    FileBackupRun run(letter, dst, move == 1);
    run.BeginCopy();
    CopyTree(src, dst, run);
    run.EndCopy();
    if (move == 1) {
        run.BeginDelete();
        DeleteTreeFiles(src, run);
        run.EndDelete();
    }
    m_window.SetStatusText("");
    busy = 0;
}
