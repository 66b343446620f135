#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "backup/filebackup.h"
#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "backup/filebackup_walkrules.h"
#include "drives/workwindow.h"
#include "platform/drivefiles.h"
#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"
#include "platform/text/asciifold.h"

namespace {

// A copy this long is seen by the user: its name is on the screen meanwhile.
constexpr uint64_t kLongCopyBytes = 1u << 20;

// The host's path limit: below a folder this long nothing can be written, and
// a looping directory tree on a damaged volume must not recurse without end.
constexpr size_t kHostPathLimit = 4096;

}  // namespace

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

bool IsFolder(const platform::FindData& entry) {
    return (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WalksInto(const std::string& dst, const platform::FindData& folder, FileBackupRun& run) {
    return dst.size() + folder.name.size() < kHostPathLimit && !run.KeptOut(folder) &&
           run.FirstVisit(folder);
}

namespace {

// Two entries of a damaged card can reach the host under one name (equal short
// names, long names that decode alike); case is folded as a host folder on a
// FAT or exFAT disk would fold it. The second keeps its place on the card.
bool TakeHostName(std::set<std::string>& taken, const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = platform::UpperAscii(c);
    return taken.insert(std::move(folded)).second;
}

}  // namespace

bool FileBackup::Stopping() {
    if (!m_stopped && m_window.StopRequested()) m_stopped = true;
    return m_stopped;
}

platform::StopProbe FileBackup::StopProbe() {
    return [this] {
        m_window.PumpMessages();
        return Stopping();
    };
}

void FileBackup::WalkFolder(const std::string& src, FileBackupRun& run, const EntryVisit& visit) {
    platform::FindData entry;
    platform::SearchHandle search = run.FindFirst(src + "*", entry);
    for (;;) {
        m_window.PumpMessages();
        if (!search || Stopping()) break;
        if (!IsDotEntry(entry.name)) visit(search, entry);
        if (!run.FindNext(search, entry)) break;
    }
}

void FileBackup::CopyTree(const std::string& src, const std::string& dst, FileBackupRun& run) {
    std::set<std::string> taken;
    // A same-second backup may find what a cut-off one left here.
    platform::RemoveStaleTemporaries(dst);
    WalkFolder(src, run,
               [&](const platform::SearchHandle& search, const platform::FindData& entry) {
                   CopyEntry(search, entry, src, dst, taken, run);
               });
}

void FileBackup::CopyEntry(const platform::SearchHandle& search, const platform::FindData& entry,
                           const std::string& src, const std::string& dst,
                           std::set<std::string>& taken, FileBackupRun& run) {
    const std::string& n = entry.name;
    if (!IsSafePathComponent(n)) {
        ++m_unsafeNames;
    } else if (!TakeHostName(taken, n)) {
        ++m_sameName;
    } else if (IsFolder(entry)) {
        // A folder below a planted link is not entered.
        // Nor is the backup root, where the card's tree holds it.
        if (WalksInto(dst, entry, run) && platform::MakeOwnDirectory(dst + n)) {
            CopyTree(src + n + "\\", dst + n + "/", run);
        }
    } else {
        m_window.SetStatusText(std::string("copying... ").append(n).append(" - ") + src);
        if (entry.size >= kLongCopyBytes) m_window.ShowStatusNow();
        run.Copy(search, src + n, entry, dst + n);
        ShowCopied(entry.size);
    }
}

void FileBackup::DeleteTreeFiles(const std::string& src, FileBackupRun& run) {
    WalkFolder(src, run,
               [&](const platform::SearchHandle& search, const platform::FindData& entry) {
                   const std::string& n = entry.name;
                   if (IsFolder(entry)) {
                       // Only folders that hold copied files are walked (bounded like the copy).
                       if (run.HoldsBelow(src + n + "\\") && run.FirstVisit(entry)) {
                           DeleteTreeFiles(src + n + "\\", run);
                       }
                   } else if (run.MayDelete(src + n, entry)) {
                       m_window.SetStatusText("deleteing... " + n);
                       if (run.Delete(search)) ++m_moved;
                   }
               });
}
