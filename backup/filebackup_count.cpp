#include <algorithm>
#include <cstdint>
#include <string>

#include "backup/filebackup.h"
#include "backup/filebackup_names.h"
#include "backup/filebackup_run.h"
#include "backup/filebackup_walkrules.h"
#include "drives/workwindow.h"

namespace {

// The bar's steps: a card's bytes exceed what the bar's int holds.
constexpr int kBarSteps = 1000;

}  // namespace

// Only the drive's directories are read, so the count is short beside the copy.
void FileBackup::CountTree(const std::string& src, const std::string& dst, FileBackupRun& run) {
    WalkFolder(src, run, [&](const platform::SearchHandle&, const platform::FindData& entry) {
        const std::string& n = entry.name;
        if (!IsSafePathComponent(n)) return;
        if (!IsFolder(entry)) {
            ++m_countedFiles;
            m_countedBytes += entry.size;
        } else if (WalksInto(dst, entry, run)) {
            CountTree(src + n + "\\", dst + n + "/", run);
        }
    });
}

void FileBackup::CountAhead(const std::string& src, const std::string& dst, FileBackupRun& run) {
    CountTree(src, dst, run);
    run.RestartWalk();
    m_window.SetProgressRange(0, kBarSteps);
    m_window.SetProgressPos(0);
}

void FileBackup::ShowCopied(uint64_t bytes) {
    // A file that grew since the count does not push the bar past its end.
    m_copiedBytes = std::min(m_countedBytes, m_copiedBytes + bytes);
    const uint64_t steps = m_countedBytes == 0 ? 0 : m_copiedBytes * kBarSteps / m_countedBytes;
    m_window.SetProgressPos(static_cast<int>(steps));
}
