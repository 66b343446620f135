#include "backup/filebackup.h"

#include <cstdio>
#include <string>

#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "backup/folderchain.h"
#include "drives/driveslot.h"
#include "drives/serialfilter.h"
#include "drives/workwindow.h"
#include "platform/clock.h"
#include "platform/hostfs.h"

namespace {

std::string UnreadableText(char letter, platform::FileError why) {
    char text[128];
    std::snprintf(text, sizeof text, "ドライブ '%c' のファイルシステムを読み取れませんでした\r\n",
                  letter);
    return text + platform::DescribeFileError(why);
}

}  // namespace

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
    const int32_t move = m_window.Options().moveAfterBackup;
    std::string dst = VolumeBackupFolder(m_window.Options().backupRoot, label, serial);
    FileBackupRun run(m_window.Drives(), letter,
                      dst + "/" + TimeFolderName(started) + "/" + letter + "/", move == 1);
    // A card whose file system cannot be read gets no empty dated folder.
    if (const auto unreadable = run.BeginCopy()) {
        m_window.SetStatusText("");
        m_window.MessageBox(UnreadableText(letter, *unreadable));
        busy = 0;
        return;
    }
    CreateFolderChain(dst);
    dst += "/" + TimeFolderName(started);
    platform::MakeDirectory(dst);
    dst += "/" + std::string(1, letter);
    platform::MakeDirectory(dst);
    dst += "/";
    const std::string src = std::string(1, letter) + ":\\";

    CopyTree(src, dst, run);
    run.EndCopy();
    if (move == 1) {
        run.BeginDelete();
        DeleteTreeFiles(src, run);
        run.EndDelete();
    }
    m_window.SetStatusText("");
    if (m_report != nullptr) {
        m_report->filesDone = true;
        m_report->filesMoved = m_moved;
    }
    busy = 0;
}
