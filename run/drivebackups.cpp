#include "run/drivebackups.h"

#include "backup/filebackup.h"
#include "backup/imagebackup.h"
#include "backup/imagerecovery.h"
#include "drives/workwindow.h"

namespace {

// The phase named while one piece of work runs; a nested one gives it back.
class ScopedPhase {
  public:
    ScopedPhase(WorkWindow& window, int index, const char* phase)
        : m_window(window),
          m_before(
              window.SetWorkPhase(std::string(1, static_cast<char>('A' + index)) + ": " + phase)) {}
    ~ScopedPhase() { m_window.SetWorkPhase(m_before); }
    ScopedPhase(const ScopedPhase&) = delete;
    ScopedPhase& operator=(const ScopedPhase&) = delete;

  private:
    WorkWindow& m_window;
    std::string m_before;
};

}  // namespace

// An image backup waits and reads long between its few texts: each is painted
// at once, also when it runs nested inside a file backup.
int DriveBackups::Image(WorkWindow& window, int index, BackupReport* report) {
    const ScopedPhase phase(window, index, "イメージバックアップ");
    const bool paced = window.PaceStatus(false);
    const int result = ::BackupImage(window, index, report);
    window.PaceStatus(paced);
    return result;
}

// A file backup sets the status line for every file, far faster than a screen
// shows it, so the line is painted at the screen's pace meanwhile; what the
// work left on it is painted when it returns.
void DriveBackups::Files(WorkWindow& window, int index, BackupReport* report) {
    const ScopedPhase phase(window, index, "ファイルバックアップ");
    const bool paced = window.PaceStatus(true);
    FileBackup(window, report).BackupFiles(index);
    window.PaceStatus(paced);
    window.ShowStatusNow();
}

void DriveBackups::Recover(WorkWindow& window, int index) {
    const ScopedPhase phase(window, index, "リカバリ");
    ::RecoverImage(window, index);
}
