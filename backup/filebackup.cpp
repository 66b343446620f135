#include "backup/filebackup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "backup/backupfolders.h"
#include "backup/backupreport.h"
#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "backup/runfolders.h"
#include "drives/driveslot.h"
#include "drives/movesafety.h"
#include "drives/rightsnotice.h"
#include "drives/rootondrive.h"
#include "drives/serialfilter.h"
#include "drives/volumedevice.h"
#include "drives/workwindow.h"
#include "platform/sys/clock.h"

namespace {

// A device refused to the user, with no mount to read its files through.
bool RightsMissing(const platform::DriveMap& map, char letter) {
    platform::DeviceError why = platform::DeviceError::Io;
    VolumeHandle device = OpenVolumeDevice(map, letter - 'A', VolumeMode::Read, &why);
    if (!device) return why == platform::DeviceError::Access;
    CloseVolumeDevice(device);
    return false;
}

// The reason, and for a device refused to the user which right is missing.
std::string UnreadableText(const platform::DriveMap& map, char letter, platform::FileError why) {
    char text[128];
    std::snprintf(text, sizeof text, "ドライブ '%c' のファイルシステムを読み取れませんでした\r\n",
                  letter);
    if (why == platform::FileError::NoDrive && RightsMissing(map, letter)) {
        return text + MissingRightsText(map, letter);
    }
    return text + platform::DescribeFileError(why);
}

}  // namespace

void FileBackup::BackupFiles(int index) {
    int32_t& busy = m_window.Busy();
    busy = 1;
    if (!RefuseBySerialFilter(m_window, index) && !RefuseRootOnDrive(m_window, index)) {
        if (const std::string refused = Run(index); !refused.empty()) {
            m_window.SetStatusText("");
            m_window.MessageBox(refused);
        }
    }
    busy = 0;
}

std::string FileBackup::Run(int index) {
    const platform::LocalTime started = platform::CurrentLocalTime();
    const CDriveSlot& slot = *m_window.Slot(index);
    std::string label;
    slot.GetLabel(label);
    const char letter = static_cast<char>('A' + index);
    // A volume the system uses keeps its files: copied, never deleted.
    const std::string noMove =
        m_window.Options().moveAfterBackup == 1 ? WhyNoMove(m_window, index) : std::string();
    m_move = noMove.empty() && m_window.Options().moveAfterBackup == 1;
    const std::string root = m_window.Options().backupRoot;
    const std::string volume = VolumeFolderName(label, slot.GetSerial());
    const std::string time = volume + "/" + TimeFolderName(started);
    const std::string dst = root + "/" + time + "/" + letter + "/";
    FileBackupRun run(m_window.Drives(), letter, dst, m_move);
    // A card whose file system cannot be read gets no empty dated folder.
    if (const auto opened = run.BeginCopy(StopProbe()); !opened) {
        return UnreadableText(m_window.Drives(), letter, opened.error());
    }
    // The volume's folder holds its images too.
    for (const std::string& below : {volume, time + "/" + letter}) {
        if (const auto made = MakeBackupFolders(root, below); !made) {
            return FolderFailureText(std::string(root).append("/").append(below), made.error());
        }
    }
    // Kept until the end: a run killed meanwhile leaves its temporaries noted,
    // the checksum list's beside the drive folder as well.
    const RunFolderNote note(letter, root + "/" + time);
    if (const auto unlisted = run.BeginList()) {
        return "チェックサムリストを " + dst + " に作れませんでした\r\n" +
               platform::DescribeHostError(*unlisted);
    }
    run.KeepOut(root);
    const std::string src = std::string(1, letter) + ":\\";
    CountAhead(src, dst, run);
    CopyTree(src, dst, run);
    run.EndCopy(m_stopped);
    bool cardChanged = false;
    if (m_move && !m_stopped) {
        const FileBackupRun::DeleteStart start = run.BeginDelete();
        cardChanged = start == FileBackupRun::DeleteStart::OtherCard;
        if (start == FileBackupRun::DeleteStart::Ready) DeleteTreeFiles(src, run);
        m_moved -= std::min<uint32_t>(m_moved, static_cast<uint32_t>(run.EndDelete()));
    }
    m_window.SetStatusText("");
    m_window.SetProgressPos(0);
    Report(run, cardChanged, root + "/" + time);
    if (!noMove.empty() && m_report != nullptr) m_report->moveRefused = noMove;
    if (!noMove.empty() && m_report == nullptr) m_window.MessageBox(noMove);
    return {};
}

void FileBackup::Report(const FileBackupRun& run, bool cardChanged,
                        const std::string& destination) {
    if (m_report == nullptr) return;
    const std::string imageFailure = m_report->imageFailure;
    *m_report = run.Outcome();
    m_report->imageFailure = imageFailure;
    m_report->destination = destination;
    m_report->filesDone = !m_stopped;
    m_report->stopped = m_stopped;
    m_report->filesMoved = m_moved;
    m_report->sameName = m_sameName;
    m_report->sharedData = static_cast<uint32_t>(run.SharedData());
    m_report->beyondRecords = static_cast<uint32_t>(run.BeyondRecords());
    m_report->unsafeName = m_unsafeNames + static_cast<uint32_t>(run.UnsafeNames());
    m_report->cardChanged = cardChanged;
    // A copy that could not be made keeps its file: nothing unverified leaves the card.
    if (m_move) m_report->Kept(KeptReason::NotCopied) = m_report->filesNotCopied;
    if (!run.DeleteRefusal().empty()) {
        m_report->moveRefused =
            "カードが使用中のため何も削除しませんでした\r\n" + run.DeleteRefusal();
    }
}
