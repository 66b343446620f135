// The status pacing the work on a drive asks of its window: a file backup
// paces the line while it runs and shows what it left when it returns; an
// image backup, also one nested inside a file backup, shows every text at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backupreport.h"
#include "run/drivebackups.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"

namespace {

constexpr int kE = 'E' - 'A';
constexpr int kF = 'F' - 'A';

struct Seen {
    std::string text;
    bool paced;
};

// Notes whether the window paced the status line at each text it was given.
class PaceRecorder : public ScriptedResponder {
  public:
    explicit PaceRecorder(const testsupport::RecordingWindow& window) : m_window(window) {}
    void StatusChanged(const std::string& text) override { seen.push_back({text, m_window.paced}); }
    std::vector<Seen> seen;

  private:
    const testsupport::RecordingWindow& m_window;
};

TEST(DriveBackups, FilesArePacedAndAnImageInsideThemIsNot) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string card = dir / "card.img";
    testsupport::MakeFatImage(card, 1440, 12, 0x1A2B003C, "CARD");
    testsupport::WriteFile(dir / "A.TXT", "some bytes");
    testsupport::McopyInto(card, dir / "A.TXT", "::/A.TXT");
    testsupport::LinkDrive(dir.path(), 'E', card);
    // A change handled in the file backup's pump backs up another card.
    testsupport::MakeFatImage(dir / "other.img", 1440, 12, 0x00006666, "OTHER");
    testsupport::LinkDrive(dir.path(), 'F', dir / "other.img");

    testsupport::RecordingWindow window;
    window.options.backupRoot = dir / "root";
    window.Slot(kE)->RefreshSlot();
    window.Slot(kF)->RefreshSlot();
    PaceRecorder recorder(window);
    testsupport::ScopedWorkResponder installed(&recorder);
    DriveBackups backups;
    bool imageRan = false;
    size_t imageFirst = 0, imageEnd = 0;  // the image backup's texts among those seen
    window.onPump = [&] {
        if (imageRan) return;
        imageRan = true;
        imageFirst = recorder.seen.size();
        EXPECT_EQ(backups.Image(window, kF, nullptr), 1);
        imageEnd = recorder.seen.size();
        EXPECT_TRUE(window.paced) << "the file backup's pacing comes back";
    };
    BackupReport report;
    backups.Files(window, kE, &report);

    ASSERT_TRUE(imageRan);
    EXPECT_TRUE(report.filesDone);
    EXPECT_FALSE(window.paced);
    ASSERT_FALSE(window.shownNow.empty());
    EXPECT_EQ(window.shownNow.back(), window.status) << "what the work left is shown";
    ASSERT_GT(imageEnd, imageFirst);
    EXPECT_EQ(recorder.seen[imageFirst].text, "Now Copying dive-F");
    ASSERT_GT(recorder.seen.size(), imageEnd - imageFirst) << "the file backup set texts too";
    for (size_t k = 0; k < recorder.seen.size(); ++k) {
        const bool image = k >= imageFirst && k < imageEnd;
        EXPECT_EQ(recorder.seen[k].paced, !image) << recorder.seen[k].text;
    }
}

}  // namespace
