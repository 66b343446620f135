// The real program, headless, on a card that a file system has mounted
// (fusefat on a loop device, as a desktop would mount it).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fixture.h"
#include "tests/support/fusemount.h"

namespace e2etest {
namespace {

TEST_F(ProgramTest, AMountedCardIsBackedUpAsImageAndFilesAndLeftClean) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    Settings({{"DRV-03", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10170004, "MOUNTED");
    testsupport::FuseMount mount(card.image, dir / "mnt");
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', mount.device());
    ASSERT_TRUE(program.WaitFor(Balloon('D'))) << program.Log();
    ASSERT_TRUE(WaitBackedUp(card, 'D')) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(card, 'D');
    mount.Unmount();
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

// In a move the files leave the card through its mount, the one writer of
// the device while it is mounted.
TEST_F(ProgramTest, AMountedCardIsMovedThroughItsMount) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10170005, "MOVED");
    const std::string expected = dir / "expected";
    std::filesystem::create_directories(expected);
    testsupport::RunChecked("LC_ALL=C.UTF-8 mcopy -s -n -m -i " + testsupport::Quote(card.image) +
                            " '::/*' " + testsupport::Quote(expected + "/"));
    testsupport::FuseMount mount(card.image, dir / "mnt");
    const std::vector<std::string> files = {"DCIM/100ZELVN/IMG_0001.JPG",
                                            "DCIM/100ZELVN/IMG_0002.JPG", "メモ.txt"};
    const auto anyLeft = [&] {
        return std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return std::filesystem::exists(mount.folder() + "/" + f);
        });
    };
    ASSERT_TRUE(anyLeft());
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', mount.device());
    ASSERT_TRUE(program.WaitFor(Balloon('D'))) << program.Log();
    for (int tries = 0; tries < 600 && anyLeft(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_FALSE(anyLeft()) << program.Log();
    EXPECT_EQ(program.Count("3 個のファイルをカードから移動しました"), 1) << program.Log();
    const std::vector<std::string> trees = FileBackupsOf(Root(), card, 'D');
    ASSERT_EQ(trees.size(), 1u) << program.Log();
    const testsupport::CommandResult diff = testsupport::Run(
        "diff -r " + testsupport::Quote(expected) + " " + testsupport::Quote(trees[0]));
    EXPECT_EQ(diff.status, 0) << diff.output;
    mount.Unmount();
    // fusefat leaves the "no disk error" bit of the FAT's second entry clear,
    // which mtools refuses without this.
    const std::string mtools = "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 ";
    const testsupport::CommandResult listed =
        testsupport::Run(mtools + "mdir -/ -b -i " + testsupport::Quote(card.image) + " ::/");
    EXPECT_EQ(listed.status, 0) << listed.output;
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "メモ.txt"}) {
        EXPECT_EQ(listed.output.find(name), std::string::npos) << listed.output;
    }
    EXPECT_EQ(
        testsupport::Run(mtools + "mdir -i " + testsupport::Quote(card.image) + " ::/DCIM/100ZELVN")
            .status,
        0)
        << "the folders stay";
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

// The backup root on the very card being backed up (DEFDIR inside its mount,
// as a backup disk that itself has a ticked letter would have it): refused
// with the root and the drive named, the card left whole.
struct RootOnCardCase {
    const char* name;
    bool move;
    const char* below;  // the root, below the card's mount
    bool imageFile;     // the drive entry names the card's image, not its loop device
};

class RootOnCard : public ProgramTest, public ::testing::WithParamInterface<RootOnCardCase> {};

TEST_P(RootOnCard, IsRefusedAndTheCardKept) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Card card = MakeCard(dir / "card.img", 0x10170006, "ONITSELF");
    testsupport::FuseMount mount(card.image, dir / "mnt");
    const std::string root = mount.folder() + "/" + GetParam().below;
    std::map<std::string, std::string> keys = {{"DRV-03", "1"}, {"DEFDIR", root}};
    if (GetParam().move) keys["MOVE"] = "1";
    Settings(keys);
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', GetParam().imageFile ? card.image : mount.device());
    // Told in a balloon: the automatic run waits for no click.
    ASSERT_TRUE(program.WaitFor("[balloon] Zelvan: バックアップルートフォルダ " + root +
                                " はドライブ 'D' のメディア上にあります。"))
        << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(program.Count("をバックアップ中"), 0) << program.Log();
    for (const char* file : {"DCIM/100ZELVN/IMG_0001.JPG", "メモ.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(mount.folder() + "/" + file)) << file;
    }
    EXPECT_TRUE(ImagesOf(root, card).empty());
    EXPECT_TRUE(FileBackupsOf(root, card, 'D').empty());
    mount.Unmount();
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootOnCard,
    ::testing::Values(RootOnCardCase{"Copy", false, "BACKUP", false},
                      RootOnCardCase{"Move", true, "BACKUP", false},
                      RootOnCardCase{"MoveIntoAFolderBelow", true, "DCIM/BACKUP", false},
                      RootOnCardCase{"MoveFromTheImageFile", true, "DCIM/BACKUP", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
