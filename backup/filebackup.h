#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/copy/stopprobe.h"
#include "platform/drivefiles.h"

class FileBackupRun;
class WorkWindow;
struct BackupReport;

// The file backup of one drive: its whole tree copied into
// "<root>/<label>/<serial>/<time>/<letter>/" and, in move mode, the files
// whose copies read back equal deleted from the card.
class FileBackup {
  public:
    // report, when given, learns what the backup did to the card.
    explicit FileBackup(WorkWindow& window, BackupReport* report = nullptr)
        : m_window(window), m_report(report) {}

    void BackupFiles(int index);

  private:
    using EntryVisit =
        std::function<void(const platform::SearchHandle&, const platform::FindData&)>;
    // Each entry of one folder but "." and "..", until the window asks for the end.
    void WalkFolder(const std::string& src, FileBackupRun& run, const EntryVisit& visit);
    // The tree counted ahead, bounded as the copy walks it, and the bar set
    // to its bytes (backup/filebackup_count.cpp).
    void CountAhead(const std::string& src, const std::string& dst, FileBackupRun& run);
    void CountTree(const std::string& src, const std::string& dst, FileBackupRun& run);
    // The bar in bytes: those copied so far against those counted.
    void ShowCopied(uint64_t bytes);
    // The backup after the filter; the text of a box when it could not begin.
    std::string Run(int index);
    void CopyTree(const std::string& src, const std::string& dst, FileBackupRun& run);
    void CopyEntry(const platform::SearchHandle& search, const platform::FindData& entry,
                   const std::string& src, const std::string& dst, std::set<std::string>& taken,
                   FileBackupRun& run);
    void DeleteTreeFiles(const std::string& src, FileBackupRun& run);
    // The window asked for the end: the walk stops at the next entry.
    bool Stopping();
    // Asked by a copy between its pieces: the window's events are served
    // meanwhile, so that its exit command and stop item are heard.
    platform::StopProbe StopProbe();
    void Report(const FileBackupRun& run, bool cardChanged, const std::string& destination);

    WorkWindow& m_window;
    BackupReport* m_report;
    uint32_t m_moved = 0;
    uint32_t m_sameName = 0;
    uint32_t m_unsafeNames = 0;  // those the walk itself refused
    bool m_stopped = false;
    uint64_t m_countedBytes = 0;
    uint32_t m_countedFiles = 0;
    uint64_t m_copiedBytes = 0;
    bool m_move = false;
};
