#include <cstddef>
#include <string>

#include "backup/filebackup.h"
#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "drives/workwindow.h"
#include "platform/drivefiles.h"
#include "platform/hostfs.h"

namespace {

// The host's path limit: below a folder this long nothing can be written, and
// a looping directory tree on a damaged volume must not recurse without end.
constexpr size_t kHostPathLimit = 4096;

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

bool IsFolder(const platform::FindData& entry) {
    return (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void FileBackup::CopyTree(const std::string& src, const std::string& dst, FileBackupRun& run) {
    platform::FindData entry;
    platform::SearchHandle search = run.FindFirst(src + "*", entry);
    for (;;) {
        m_window.PumpMessages();
        if (!search) break;
        const std::string& n = entry.name;
        if (!IsDotEntry(n) && IsSafePathComponent(n)) {
            if (IsFolder(entry)) {
                if (dst.size() + n.size() < kHostPathLimit) {
                    platform::MakeDirectory(dst + n);
                    CopyTree(src + n + "\\", dst + n + "/", run);
                }
            } else {
                m_window.SetStatusText(std::string("copying... ").append(n).append(" - ") + src);
                run.Copy(search, src + n, entry, dst + n);
            }
        }
        if (!platform::FindNextFileA(search, entry)) break;
    }
    platform::FindClose(search);
}

void FileBackup::DeleteTreeFiles(const std::string& src, FileBackupRun& run) {
    platform::FindData entry;
    platform::SearchHandle search = run.FindFirst(src + "*", entry);
    for (;;) {
        m_window.PumpMessages();
        if (!search) break;
        const std::string& n = entry.name;
        if (!IsDotEntry(n)) {
            if (IsFolder(entry)) {
                // Only folders that hold copied files are walked (bounded like the copy).
                if (run.HoldsBelow(src + n + "\\")) DeleteTreeFiles(src + n + "\\", run);
            } else if (run.MayDelete(src + n, entry)) {
                m_window.SetStatusText("deleteing... " + n);
                if (run.Delete(search)) ++m_moved;
            }
        }
        if (!platform::FindNextFileA(search, entry)) break;
    }
    platform::FindClose(search);
}
