// The main window's double click on a drive row, in process.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/mainwindow_harness.h"
#include "tests/support/backupmedia.h"
#include "tests/support/modalcontrols.h"
#include "tests/support/modalwindow.h"
#include "tests/support/posttoloop.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/windowdriver.h"

namespace {

using mainwindowtest::RunMainWindow;

// A row's index is its drive letter's distance from A, so E is 4 and N is 13.
constexpr int kE = 4, kF = 5, kN = 'N' - 'A';
constexpr const char* kCaption = "個別ドライブ処理";

// A folder with a FAT card on E, an NTFS volume on N and nothing on F. The tests run the real main
// window there and read its rows and the files it leaves.
class DriveOpsWindow : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy", "mkntfs"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        card = e2etest::MakeCard(dir / "card.img", 0x1A2B003C, "CAMERA");
        testsupport::LinkDrive(dir.path(), 'E', card.image);
        e2etest::MakeNtfsImage(dir / "ntfs.img", "WINDOWS");
        testsupport::LinkDrive(dir.path(), 'N', dir / "ntfs.img");
        // DRV-04 and DRV-13 tick the rows of E and N. Both kinds of backup are on, so an unwanted
        // automatic run would leave something in BACKUP.
        e2etest::WriteSettings(
            dir.path(), {{"DRV-04", "1"}, {"DRV-13", "1"}, {"DOIMAGE", "1"}, {"DOFILE", "1"}});
    }

    // Double-clicks the row with `inDialog` run inside the dialog, if one shows.
    void DoubleClick(CMonitorDlg& w, int row, const std::function<void()>& inDialog) {
        dialogSeen = false;
        // Posted before the double click, because a modal dialog keeps that call from returning:
        // the dialog's own event loop then runs this step. The closure holds a copy of inDialog,
        // so it does not depend on this call's arguments staying alive.
        testsupport::PostToEventLoop([this, inDialog] {
            dialogSeen = testsupport::ModalWindowTitle() == kCaption;
            if (dialogSeen) inDialog();
        });
        testsupport::DoubleClickRow(w.m_driveList, row);
    }

    // A BACKUP folder that exists but is empty counts as nothing backed up.
    bool NothingBackedUp() const {
        const std::string root = dir / "BACKUP";
        return !std::filesystem::exists(root) || testsupport::NamesIn(root).empty();
    }

    testsupport::TempDir dir;
    testsupport::ScopedScript script;
    e2etest::Card card;
    bool dialogSeen = false;
};

TEST_F(DriveOpsWindow, SerialWriteKeepsTheTicksAndBacksNothingUp) {
    testsupport::ScopedChdir here(dir.path());
    // The answer is queued before the window runs, so a message box raised during the serial write
    // does not lack one.
    script.script.AnswerBox(IDOK);
    RunMainWindow([&](CMonitorDlg& w) {
        DoubleClick(w, kE, [] {
            // Edits 2 and 3 take the two halves of the serial, which the row then shows as
            // CAFE-F00D. Two buttons are named 書込: number 0 writes the serial, number 1 the label.
            testsupport::SetModalEditText(2, "CAFE");
            testsupport::SetModalEditText(3, "F00D");
            testsupport::ClickModalButtonNth("書込", 0);
            testsupport::ClickModalButton("設定終了");
        });
        EXPECT_TRUE(dialogSeen);
        // Every row is checked, so a tick lost on E or N shows up as well as one gained elsewhere.
        for (int row = 0; row < kDriveCount; ++row) {
            EXPECT_EQ(w.m_driveList.GetCheck(row) != 0, row == kE || row == kN) << row;
        }
        EXPECT_EQ(w.m_driveList.GetItemText(kE, 2), "CAFE-F00D");
        EXPECT_TRUE(w.m_driveList.IsWindowEnabled());
        // 0x8000 is the bit AutoBackupRun::DeviceChanged tests before it scans. E is ticked, so if
        // the program's own serial write still counted as a changed volume, this scan would back
        // the card up.
        w.OnDeviceChange(0x8000, 0);
        EXPECT_EQ(w.m_driveList.GetItemText(kE, 2), "CAFE-F00D");
        EXPECT_TRUE(w.m_driveList.GetCheck(kE));
    });
    EXPECT_TRUE(NothingBackedUp());
    // The start-up balloon may or may not have been recorded; a balloon about a backup would fail
    // the comparison.
    EXPECT_TRUE(script.script.Balloons().empty() ||
                script.script.Balloons() == std::vector<std::string>{"Zelvan 起動中"});
}

TEST_F(DriveOpsWindow, LabelWriteShowsInTheRow) {
    testsupport::ScopedChdir here(dir.path());
    RunMainWindow([&](CMonitorDlg& w) {
        DoubleClick(w, kE, [] {
            testsupport::SetModalEditText(5, "写真");
            testsupport::ClickModalButtonNth("書込", 1);
            testsupport::ClickModalButton("設定終了");
        });
        EXPECT_EQ(w.m_driveList.GetItemText(kE, 8), "写真");
        EXPECT_TRUE(w.m_driveList.GetCheck(kE));
    });
    EXPECT_TRUE(NothingBackedUp());
    // The label is read back from the image as well, since the row alone would not prove that the
    // card was written.
    EXPECT_EQ(testsupport::MtoolsLabel(card.image), "写真");
}

TEST_F(DriveOpsWindow, SwitchAndListComeBackOnFinish) {
    testsupport::ScopedChdir here(dir.path());
    RunMainWindow([&](CMonitorDlg& w) {
        DoubleClick(w, kE, [] {
            testsupport::ClickModalButton("登録");
            testsupport::ClickModalButton("シリアルフィルタを使用");
            testsupport::ClickModalButton("設定終了");
        });
        // The switch and the list were changed inside the dialog; here the main window's own
        // copies are read after it closed. The list's item data is the serial number that SetUp
        // gave the card.
        EXPECT_EQ(w.m_serialFilter, 1);
        ASSERT_EQ(w.m_serialList.GetCount(), 1);
        EXPECT_EQ(w.m_serialList.GetItemData(0), 0x1A2B003Cu);
    });
}

TEST_F(DriveOpsWindow, OnlyFatRowsOpenTheDialog) {
    testsupport::ScopedChdir here(dir.path());
    RunMainWindow([&](CMonitorDlg& w) {
        for (int row : {kN, kF}) {
            // Cleared on each pass, so the boxes compared below come from this row alone.
            script.script.Clear();
            DoubleClick(w, row, [] {});
            EXPECT_FALSE(dialogSeen) << row;
            EXPECT_EQ(script.script.Boxes(),
                      std::vector<std::string>{"FAT系フォーマット以外処理できません"});
            EXPECT_TRUE(w.m_driveList.IsWindowEnabled());
        }
        script.script.Clear();
        // Item -1 stands for a double click that hits no row, which must raise neither a box nor a
        // balloon.
        w.DispatchNotify(1001, NM_DBLCLK, -1);
        EXPECT_TRUE(script.script.shown().empty());
    });
}

TEST_F(DriveOpsWindow, BackupsByHandRunAfterTheDialog) {
    testsupport::ScopedChdir here(dir.path());
    RunMainWindow([&](CMonitorDlg& w) {
        // Neither step presses 設定終了, so the backup button itself has to end the dialog; two double
        // clicks are needed for two backups.
        DoubleClick(w, kE, [] { testsupport::ClickModalButton("Image Backup"); });
        DoubleClick(w, kE, [] { testsupport::ClickModalButton("File Backup"); });
    });
    const std::vector<std::string> images = e2etest::ImagesOf(dir / "BACKUP", card);
    // Exactly one image and, below, one tree: a second would mean that a backup ran twice or that
    // an automatic run added its own.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(e2etest::CompareImage(images[0], card.image), "");
    const std::vector<std::string> trees = e2etest::FileBackupsOf(dir / "BACKUP", card, 'E');
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(e2etest::CompareTree(card.image, trees[0], dir / "extract"), "");
}

}  // namespace
