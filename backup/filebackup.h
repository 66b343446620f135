#pragma once

#include <cstdint>
#include <string>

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
    void CopyTree(const std::string& src, const std::string& dst, FileBackupRun& run);
    void DeleteTreeFiles(const std::string& src, FileBackupRun& run);

    WorkWindow& m_window;
    BackupReport* m_report;
    uint32_t m_moved = 0;
};
