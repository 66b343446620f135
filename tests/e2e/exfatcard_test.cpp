// An exFAT card in the automatic run, as a camera's SDXC card comes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/mainwindow.h"
#include "tests/e2e/windowfixture.h"
#include "tests/exfat/exfatcard.h"
#include "tests/exfat/treecopy.h"
#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"

namespace e2etest {
namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// Row of drive E: in the drive list, counted from A: as 0.
constexpr int E = 4;

// The two movies grow in turn with a sync after each piece, so their clusters tend to interleave
// instead of forming one run per file. The name with Japanese characters tests conversion of
// names. The time set at the end has an odd second and hundredths, which exFAT can store but the
// two-second steps of a FAT write time cannot.
constexpr char kTree[] = R"(
mkdir -p "$M/DCIM/100CANON" "$M/写真"
for i in 1 2 3 4 5; do head -c 30000 /dev/urandom > "$M/DCIM/100CANON/IMG_000$i.JPG"; done
for i in 1 2 3; do
  head -c 50000 /dev/urandom >> "$M/DCIM/MVI_1.MOV"; sync "$M/DCIM/MVI_1.MOV"
  head -c 50000 /dev/urandom >> "$M/写真/夏の海.MOV"; sync "$M/写真/夏の海.MOV"
done
touch -d "2024-05-06 07:08:09.57" "$M/DCIM/100CANON/IMG_0003.JPG"
)";

// One combination of settings; name becomes the suffix of the test's name.
struct RunCase {
    const char* name;
    int32_t exfat;  // [DESKTOP] EXFAT
    int32_t move;
};

class ExfatRun : public MainWindowTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ExfatRun, BackedUpLikeFatOrRefusedAsBefore) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    const RunCase& c = GetParam();
    ExfatCard card(64, 32, "EXCARD", dir.path());
    card.Fill(kTree);
    // Copied before the run because a move empties the card, and the backup must be compared with
    // what was on it beforehand.
    const std::string before = card.Temp("before");
    std::filesystem::copy_file(card.image(), before);
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 1, 1);
        w.m_exfat = c.exfat;
        w.m_moveAfterBackup = c.move;
        // Sets every row, so that E: is the one ticked drive whatever was ticked before.
        for (int i = 0; i < kDriveCount; ++i) w.m_driveList.SetCheck(i, i == E ? TRUE : FALSE);
        testsupport::LinkDrive(dir.path(), 'E', card.image());
        w.RunAutoBackup();
        // Checked in all three cases: the list names the file system even when the drive is then
        // refused.
        EXPECT_EQ(w.m_driveList.GetItemText(E, 1), "exFAT");
    });
    // Describes the exFAT card in the form the helpers for finding backups take.
    const Card described{card.image(), card.Serial(), "EXCARD"};
    if (!c.exfat) {
        // With exFAT off, one message refuses the drive and no image may be left. The remaining
        // checks need a backup, so the case ends here.
        EXPECT_EQ(hooks.responder.CountOf("ドライブ 'E' : FAT系フォーマット以外処理できません"), 1);
        EXPECT_TRUE(ImagesOf(dir / "BACKUP", described).empty());
        return;
    }
    const std::vector<std::string> images = ImagesOf(dir / "BACKUP", described);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(CompareImage(images[0], before), "");
    const std::vector<std::string> trees = FileBackupsOf(dir / "BACKUP", described, 'E');
    ASSERT_EQ(trees.size(), 1u);
    std::string fsck;
    // Checks the card after the run, which in the move case includes the deletions made on it.
    EXPECT_TRUE(card.FsckClean(&fsck)) << fsck;
    // The card as it was, mounted by exfat-fuse, is what the backup holds.
    ExfatCard::Mount original(before, dir / "original");
    auto diff = testsupport::Run("diff -r " + Quote(original.folder()) + " " + Quote(trees[0]));
    EXPECT_EQ(diff.status, 0) << diff.output;
    // diff compares names and contents but not times, so these are compared separately.
    EXPECT_EQ(exfattest::Times(original.folder()), exfattest::Times(trees[0]));
    ExfatCard::Mount now(card);
    // Lists files alone, since folders may remain on the card after a move.
    auto files = testsupport::Run("find " + Quote(now.folder()) + " -type f");
    if (c.move) {
        EXPECT_EQ(files.output, "");
    } else {
        EXPECT_NE(files.output, "");
    }
}

// Exfat on without a move, on with a move, and off.
INSTANTIATE_TEST_SUITE_P(Settings, ExfatRun,
                         ::testing::Values(RunCase{"Backup", 1, 0}, RunCase{"Move", 1, 1},
                                           RunCase{"ExfatOff", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
