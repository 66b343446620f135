// The file backup's bar in bytes, and a stop asked for as the tray menu asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backupreport.h"
#include "backup/filebackup.h"
#include "run/autobackup.h"
#include "run/drivebackups.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::TempDir;

constexpr int kE = 'E' - 'A';

struct Card {
    TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string image = dir / "card.img";
    std::string root = dir / "root";

    // linked: in the drive map at once; else at Arrive().
    Card(const std::vector<Entry>& entries, bool linked) {
        testsupport::MakeFatImage(image, 1440, 12, 0xCAFE0001, "CARD");
        BuildVolume(image, dir / "work", entries);
        if (linked) Arrive();
    }
    void Arrive() const { testsupport::LinkDrive(dir.path(), 'E', image); }
    std::string CopyFolder() const {
        const std::string serial = root + "/CARD/CAFE-0001";
        return serial + "/" + OnlyEntry(serial) + "/E";
    }
};

// Each move of the bar, with the status line at that moment.
class BarWindow : public testsupport::RecordingWindow {
  public:
    std::vector<int> positions;
    void SetProgressPos(int pos) override {
        RecordingWindow::SetProgressPos(pos);
        positions.push_back(pos);
    }
};

// The bar is counted in bytes ahead of the copy: a large file moves it by its
// share, folders below the root are counted, and it ends full before it is emptied.
TEST(FileBackupProgress, TheBarRisesByBytesToItsEnd) {
    Card card({{"SMALL.TXT", 1000, ""},
               {"DIR", kFolder, ""},
               {"DIR/BIG.BIN", 300000, ""},
               {"DIR/SUB", kFolder, ""},
               {"DIR/SUB/LAST.TXT", 99000, ""}},
              true);
    ScopedRecorder scoped;
    BarWindow window;
    ApplyOptions(window, {.backupRoot = card.root});
    FileBackup(window).BackupFiles(kE);
    scoped.recorder.window = nullptr;

    ASSERT_GE(window.positions.size(), 3u);
    const int full = window.rangeHigh;
    EXPECT_EQ(window.rangeLow, 0);
    EXPECT_GT(full, 0);
    std::vector<int> moving(window.positions.begin(), window.positions.end() - 1);
    EXPECT_TRUE(std::is_sorted(moving.begin(), moving.end())) << "the bar never goes back";
    EXPECT_EQ(moving.front(), 0);
    EXPECT_EQ(moving.back(), full) << "every byte counted was copied";
    EXPECT_EQ(window.positions.back(), 0) << "emptied at the end";
    // SMALL.TXT is 1000 of 400000 bytes: its copy moves the bar 2 steps in 1000 at most.
    EXPECT_TRUE(std::any_of(moving.begin(), moving.end(), [&](int p) {
        return p > 0 && p < full / 100;
    })) << "the small file's share shows before the big one";
    EXPECT_EQ(DiffTrees(card.CopyFolder(),
                        [&] {
                            std::string out = card.dir / "extract";
                            Extract(card.image, out);
                            return out;
                        }()),
              "");
}

// Stopped in a move as the tray menu's "中止" stops it: the run ends with the
// stop notice, the copies made equal the card's files, and the card keeps
// every file and stays sound.
TEST(FileBackupProgress, AStopInAMoveKeepsTheCardAndSaysSo) {
    Card card({{"A.TXT", 1000, ""}, {"B.TXT", 2000, ""}, {"C.TXT", 3000, ""}}, false);
    const std::string before = testsupport::ReadFile(card.image);
    ScopedRecorder scoped;
    testsupport::RecordingWindow window;
    card.Arrive();  // after the window's slots: a changed identity
    ApplyOptions(window, {.backupRoot = card.root, .moveAfterBackup = 1});
    window.options.doImage = 0;
    window.options.doFile = 1;
    window.checked[kE] = true;
    scoped.recorder.onStatus = [](testsupport::RecordingWindow& w) {
        if (w.status == "copying... B.TXT - E:\\") w.stopRequested = true;
    };
    DriveBackups backups;
    AutoBackupRun run(window, backups);
    run.DeviceChanged(0x8000);
    scoped.recorder.window = nullptr;

    const std::vector<std::string> balloons = scoped.recorder.Balloons();
    ASSERT_FALSE(balloons.empty());
    EXPECT_EQ(balloons.back(), "ドライブ 'E' のバックアップを中止しました");
    EXPECT_EQ(scoped.recorder.Boxes(), std::vector<std::string>{});
    EXPECT_TRUE(testsupport::ReadFile(card.image) == before) << "nothing may leave the card";
    EXPECT_EQ(FsckProblems(card.image), "");
    const std::string extracted = card.dir / "extract";
    Extract(card.image, extracted);
    const std::vector<std::string> copied = ListFiles(card.CopyFolder());
    EXPECT_EQ(copied, (std::vector<std::string>{"A.TXT", "B.TXT"}));
    for (const std::string& name : copied) {
        EXPECT_TRUE(testsupport::ReadFile(fs::path(card.CopyFolder()) / name) ==
                    testsupport::ReadFile(fs::path(extracted) / name))
            << name;
    }
}

}  // namespace
