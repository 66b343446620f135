// The real program asked to end (SIGTERM) while it copies one big file onto
// a slow backup disk (fusefat): it ends soon, the copy is not published, its
// temporary is gone, the card is untouched and the settings are saved.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/fixture.h"
#include "tests/support/fusemount.h"

namespace e2etest {
namespace {

struct StopCase {
    const char* name;
    const char* move;  // a move holds its copies for a sync; a plain backup publishes at once
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StoppedCopyTest : public ProgramTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedCopyTest, SigtermInsideOneBigCopyEndsTheProgramSoon) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string diskImage = dir / "disk.img";
    testsupport::RunChecked("mkfs.fat -C -F 32 " + testsupport::Quote(diskImage) +
                            " 2000000 >/dev/null");
    testsupport::FuseMount disk(diskImage, dir / "disk");
    // 1.5 GiB of zeros on a 2 GiB card, kept sparse on the host.
    const std::string card = dir / "card.img";
    testsupport::RunChecked("mkfs.fat -C -F 32 -i 10170009 " + testsupport::Quote(card) +
                            " 2097152 >/dev/null");
    testsupport::RunChecked("truncate -s 1536M " + testsupport::Quote(dir / "big.bin"));
    testsupport::McopyInto(card, dir / "big.bin", "::/BIG.BIN");
    std::filesystem::remove(dir / "big.bin");
    testsupport::RunChecked("fallocate --dig-holes " + testsupport::Quote(card));
    testsupport::RunChecked("cp --sparse=always " + testsupport::Quote(card) + " " +
                            testsupport::Quote(dir / "before.img"));

    const std::string root = disk.folder() + "/BACKUP";
    Settings({{"DRV-03", "1"}, {"MOVE", GetParam().move}, {"DOIMAGE", "0"}, {"DEFDIR", root}});
    const std::string written = testsupport::ReadFile(dir / "ZVL12.ini");
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', card);
    for (int tries = 0; tries < 1500 && testsupport::FilesBelow(root, ".zlvpart-") == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(testsupport::FilesBelow(root, ".zlvpart-"), 0) << "the copy was not caught\n"
                                                             << program.Log();
    // Let it get well into the file first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(testsupport::FilesBelow(root, "BIG.BIN"), 0) << "the copy ended before the stop";

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Stop()) << program.Log();
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(waited, std::chrono::seconds(10)) << program.Log();
    EXPECT_EQ(testsupport::FilesBelow(root, ".zlvpart-"), 0);
    EXPECT_EQ(testsupport::FilesBelow(root, "BIG.BIN"), 0) << "a stopped copy was published";
    EXPECT_NE(testsupport::ReadFile(dir / "ZVL12.ini"), written) << "the settings were not saved";

    disk.Unmount();
    EXPECT_EQ(testsupport::Run("cmp " + testsupport::Quote(dir / "before.img") + " " +
                               testsupport::Quote(card))
                  .status,
              0);
    for (const std::string& volume : {diskImage, card}) {
        const testsupport::CommandResult fsck =
            testsupport::Run("fsck.fat -n " + testsupport::Quote(volume));
        EXPECT_EQ(fsck.status, 0) << volume << "\n" << fsck.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StoppedCopyTest,
                         ::testing::Values(StopCase{"Backup", "0"}, StopCase{"Move", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
