// The scan as the drive list shows it, in this process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/e2e/mainwindow.h"
#include "tests/e2e/windowfixture.h"
#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"

namespace e2etest {
namespace {

// Row numbers in the drive list, counted from A = 0; E is 4 and F is 5, and the same number
// indexes m_slots.
constexpr int E = 4;
constexpr int F = 5;

// Drives E and F exist from the start but lead nowhere until a test points them at an image, so a
// card can be put in, swapped or taken out between two scans.
class MainWindowScan : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // GTEST_SKIP in the base only returns from the base's own SetUp, so the skip has to be
        // asked for here or the links would still be made.
        if (IsSkipped()) return;
        for (char letter : {'E', 'F'}) {
            testsupport::LinkDrive(dir.path(), letter, dir / (std::string(1, letter) + ".target"));
        }
    }
    // Hides the base's Prepare and also clears every tick, so that a run backs up only the drives
    // a test ticks afterwards.
    void Prepare(CMonitorDlg& w, int32_t doImage, int32_t doFile) {
        MainWindowTest::Prepare(w, doImage, doFile);
        for (int i = 0; i < kDriveCount; ++i) w.m_driveList.SetCheck(i, FALSE);
    }
    // drives/X: leads through X.target in the test folder, which the program
    // does not watch: the change is seen by a scan, not announced by an event.
    void Point(char letter, const std::string& image) {
        ReplaceLink(dir / (std::string(1, letter) + ".target"), image);
    }
    void Unpoint(char letter) {
        std::filesystem::remove(dir / (std::string(1, letter) + ".target"));
    }
    // The new link is made beside the old one and renamed over it, so the name never goes missing
    // during a swap. A leftover ".new" is removed first, because create_symlink fails on a name
    // that exists.
    static void ReplaceLink(const std::string& link, const std::string& target) {
        std::filesystem::remove(link + ".new");
        std::filesystem::create_symlink(target, link + ".new");
        std::filesystem::rename(link + ".new", link);
    }
    // Column 0 is left out: it holds the drive's label, such as "-F-", which a scan must not
    // change.
    static void FillRow(CMonitorDlg& w, int row, const std::string& text) {
        for (int column = 1; column <= 8; ++column) w.m_driveList.SetItemText(row, column, text);
    }
};

TEST_F(MainWindowScan, RefreshRewritesPresentRowsAndEmptiesAbsentOnes) {
    MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
    // Pointed before the window opens, so the card is already known when RunAutoBackup scans: E is
    // ticked and both kinds of backup are on, yet none may start.
    Point('E', dir / "e.img");
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 1, 1);
        w.m_driveList.SetCheck(E, TRUE);
        // The marker text tells cells the scan writes from cells it leaves alone.
        FillRow(w, E, "old");
        FillRow(w, F, "old");
        w.RunAutoBackup();
        EXPECT_EQ(w.m_driveList.GetItemText(E, 1), "FAT");
        // The serial is shown as two groups of four hex digits with zeros kept: 0x1A2B003C becomes
        // 1A2B-003C.
        EXPECT_EQ(w.m_driveList.GetItemText(E, 2), "1A2B-003C");
        EXPECT_EQ(w.m_driveList.GetItemText(E, 8), "CARD");
        // For a card that is present the scan rewrites columns 1, 2 and 8 only, so the marker
        // survives in 3 to 7.
        for (int column = 3; column <= 7; ++column) {
            EXPECT_EQ(w.m_driveList.GetItemText(E, column), "old") << "column " << column;
        }
        for (int column = 1; column <= 8; ++column) {
            EXPECT_EQ(w.m_driveList.GetItemText(F, column), "") << "column " << column;
        }
        EXPECT_EQ(w.m_driveList.GetItemText(F, 0), "-F-");
        EXPECT_TRUE(w.m_exitButton.IsWindowEnabled());
        EXPECT_TRUE(w.m_refreshButton.IsWindowEnabled());
        EXPECT_EQ(w.m_busy, 0);
    });
    EXPECT_TRUE(hooks.responder.seen.empty()) << "a medium present at start-up is no change";
    EXPECT_FALSE(std::filesystem::exists(dir / "BACKUP/CARD"));
}

struct CodeCase {
    const char* name;
    UINT code;
    bool runs;
};

class DeviceChangeCode : public MainWindowScan, public ::testing::WithParamInterface<CodeCase> {};

// The card is taken out after start-up has filled the row, so column 1 shows whether a scan ran:
// 0x8000 has the top bit and empties it, 0x0007 has not and leaves "FAT". The handler answers TRUE
// either way.
TEST_P(DeviceChangeCode, OnlyCodesWithTheTopBitStartARun) {
    MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
    Point('E', dir / "e.img");
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 0);
        Unpoint('E');
        EXPECT_EQ(w.OnDeviceChange(GetParam().code, 0), TRUE);
        EXPECT_EQ(w.m_driveList.GetItemText(E, 1), GetParam().runs ? "" : "FAT");
        EXPECT_TRUE(w.m_exitButton.IsWindowEnabled());
    });
    EXPECT_TRUE(hooks.responder.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, DeviceChangeCode,
                         ::testing::Values(CodeCase{"NodesChanged", 0x0007, false},
                                           CodeCase{"ConfigChanged", 0x0018, false},
                                           CodeCase{"Arrival", 0x8000, true},
                                           CodeCase{"RemoveComplete", 0x8004, true},
                                           CodeCase{"QueryRemove", 0x8001, true},
                                           CodeCase{"UserDefined", 0xFFFF, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowScan, UntickedChangeIsSilentAndBecomesTheBaseline) {
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 0);
        MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
        Point('E', dir / "e.img");
        w.RunAutoBackup();
        EXPECT_TRUE(hooks.responder.seen.empty());
        EXPECT_EQ(w.m_driveList.GetItemText(E, 2), "1A2B-003C");
        w.m_driveList.SetCheck(E, TRUE);
        w.RunAutoBackup();
        EXPECT_TRUE(hooks.responder.seen.empty()) << "the unticked look is the baseline";
        // The third scan finds the same label but serial 1A2B-003D instead of 1A2B-003C, a change
        // from the baseline on a drive now ticked, so exactly one text follows.
        MakeCard(dir / "e2.img", 0x1A2B003D, "CARD");
        Point('E', dir / "e2.img");
        w.RunAutoBackup();
    });
    ASSERT_EQ(hooks.responder.seen.size(), 1u);
    EXPECT_EQ(hooks.responder.seen[0].text, BackingUpText('E'));
}

TEST_F(MainWindowScan, SlotNotMadeYetIsLeftAlone) {
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 0);
        MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
        Point('E', dir / "e.img");
        // Without its slot the row is skipped whole, though it is ticked and a new card is there:
        // nothing is written, emptied or announced.
        w.m_slots[E].reset();
        w.m_driveList.SetCheck(E, TRUE);
        FillRow(w, E, "kept");
        w.RunAutoBackup();
        for (int column = 1; column <= 8; ++column) {
            EXPECT_EQ(w.m_driveList.GetItemText(E, column), "kept") << "column " << column;
        }
    });
    EXPECT_TRUE(hooks.responder.seen.empty());
}

TEST_F(MainWindowScan, TwoChangedDrivesAreBackedUpInDriveOrder) {
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 0);
        // F is made, pointed and ticked before E, so the expected order E, F cannot come from the
        // order of the set-up. With both kinds of backup off, each changed drive leaves just its
        // one announcement.
        MakeCard(dir / "f.img", 0x0000F00F, "FCARD");
        MakeCard(dir / "e.img", 0x0000E00E, "ECARD");
        Point('F', dir / "f.img");
        Point('E', dir / "e.img");
        w.m_driveList.SetCheck(F, TRUE);
        w.m_driveList.SetCheck(E, TRUE);
        w.RunAutoBackup();
    });
    ASSERT_EQ(hooks.responder.seen.size(), 2u);
    EXPECT_EQ(hooks.responder.seen[0].text, BackingUpText('E'));
    EXPECT_EQ(hooks.responder.seen[1].text, BackingUpText('F'));
}

struct ImageFailureCase {
    const char* name;
    int32_t doFile;
    const char* message;
};

class ImageFailure : public MainWindowScan,
                     public ::testing::WithParamInterface<ImageFailureCase> {};

TEST_P(ImageFailure, IsToldAndNoFileBackupFollows) {
    bool copied = false;
    hooks.responder.onStatus = [&](const std::string& text) {
        // rfind from position 0 matches only at the start of the text, and the flag stays set once
        // any such status was seen.
        copied = copied || text.rfind("copying... ", 0) == 0;
    };
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 1, GetParam().doFile);
        // A backup root below a plain file cannot be made: the image file cannot be written.
        testsupport::WriteFile(dir / "plain", "x");
        w.m_backupRoot = dir / "plain/BACKUP";
        MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
        // Put in only after start-up, so the run sees a change and tries the image.
        Point('E', dir / "e.img");
        w.m_driveList.SetCheck(E, TRUE);
        w.RunAutoBackup();
        EXPECT_EQ(w.m_busy, 0);
        EXPECT_TRUE(w.m_exitButton.IsWindowEnabled());
    });
    const std::vector<std::string> boxes = hooks.responder.Boxes();
    // The last box is the one compared. Its folder is root, label and serial, and the reason is
    // ENOTDIR because "plain" on that path is a file.
    ASSERT_FALSE(boxes.empty());
    // The folder that could not be made, and the system's reason, on lines of their own.
    EXPECT_EQ(boxes.back(), GetParam().message + std::string("バックアップ先のフォルダ ") +
                                std::string(dir / "plain/BACKUP/CARD/1A2B-003C") +
                                " を作れませんでした\r\n" + std::strerror(ENOTDIR));
    EXPECT_FALSE(copied) << "the file backup must not run after a failed image";
}

// The line saying that the file backup is cancelled belongs only to the case where one was due;
// with doFile 0 the message goes straight on to the folder.
INSTANTIATE_TEST_SUITE_P(
    Options, ImageFailure,
    ::testing::Values(ImageFailureCase{"FileBackupOn", 1,
                                       "論理イメージバックアップに失敗しました。\r\n"
                                       "ファイルバックアップはキャンセルされます\r\n"},
                      ImageFailureCase{"FileBackupOff", 0,
                                       "論理イメージバックアップに失敗しました。\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
