#pragma once

#include <cstdint>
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
    bool m_move = false;
};
