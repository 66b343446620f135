#pragma once

#include <string>

class FileBackupRun;
class WorkWindow;

// The file backup of one drive: its whole tree copied into
// "<root>/<label>/<serial>/<time>/<letter>/" and, in move mode, the files
// whose copies read back equal deleted from the card.
class FileBackup {
  public:
    explicit FileBackup(WorkWindow& window) : m_window(window) {}

    void BackupFiles(int index);

  private:
    void CopyTree(const std::string& src, const std::string& dst, FileBackupRun& run);
    void DeleteTreeFiles(const std::string& src, FileBackupRun& run);

    WorkWindow& m_window;
};
