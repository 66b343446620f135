// The real program, headless, on a card that a file system has mounted
// (fusefat on a loop device, as a desktop would mount it).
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

}  // namespace
}  // namespace e2etest
