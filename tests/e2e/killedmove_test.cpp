// The real program killed in the middle of a move onto a FAT backup disk
// (fusefat, which offers no unnamed files, so copies are written under
// temporary names): the next start sweeps what the killed run left.
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/fixture.h"
#include "tests/support/fusemount.h"

namespace e2etest {
namespace {

TEST_F(ProgramTest, TemporariesOfAKilledMoveAreSweptAtTheNextStart) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string diskImage = dir / "disk.img";
    testsupport::RunChecked("mkfs.fat -C -F 32 " + testsupport::Quote(diskImage) +
                            " 98304 >/dev/null");
    testsupport::FuseMount disk(diskImage, dir / "disk");
    const std::string card = dir / "card.img";
    testsupport::RunChecked("mkfs.fat -C -F 32 -i 10170008 " + testsupport::Quote(card) +
                            " 65536 >/dev/null");
    testsupport::RunChecked("head -c 48000000 /dev/urandom > " +
                            testsupport::Quote(dir / "big.bin"));
    testsupport::McopyInto(card, dir / "big.bin", "::/BIG.BIN");
    const std::string root = disk.folder() + "/BACKUP";
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}, {"DOIMAGE", "0"}, {"DEFDIR", root}});
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', card);
    for (int tries = 0; tries < 600 && testsupport::FilesBelow(root, ".zlvpart-") == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    program.Kill();
    ASSERT_GT(testsupport::FilesBelow(root, ".zlvpart-"), 0)
        << "the copy was not caught in the middle\n"
        << program.Log();

    // Without the card, so that nothing new is copied meanwhile.
    std::filesystem::remove(dir / "drives/D:");
    // Its log starts empty, so that the first one's start-up is not taken for it.
    std::filesystem::remove(dir / "zelvan.log");
    Program again(dir.path());
    ASSERT_TRUE(again.Start()) << again.Log();
    EXPECT_EQ(testsupport::FilesBelow(root, ".zlvpart-"), 0);
    ASSERT_TRUE(again.Stop()) << again.Log();
    // The move was cut off before any delete: the card keeps its file.
    EXPECT_EQ(
        testsupport::Run("LC_ALL=C.UTF-8 mdir -b -i " + testsupport::Quote(card) + " ::/BIG.BIN")
            .status,
        0);
    disk.Unmount();
    for (const std::string& volume : {diskImage, card}) {
        const testsupport::CommandResult fsck =
            testsupport::Run("fsck.fat -n " + testsupport::Quote(volume));
        EXPECT_EQ(fsck.status, 0) << volume << "\n" << fsck.output;
    }
}

}  // namespace
}  // namespace e2etest
