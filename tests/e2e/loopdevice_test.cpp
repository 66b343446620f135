// The real program, headless, on a real block device: a loop device whose
// image is attached after start-up is announced only by the kernel's event.
#include <filesystem>

#include "tests/e2e/fixture.h"
#include "tests/support/volumemedia.h"

namespace e2etest {
namespace {

using KernelEvent = ProgramTest;

TEST_F(KernelEvent, LoopDeviceAttachedAfterStartUpIsBackedUp) {
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    testsupport::FreeLoopDevice loop;
    if (loop.path().empty()) GTEST_SKIP() << "no free loop device";
    Settings({{"DRV-04", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10090001, "LOOPCARD");
    // The entry exists before start-up and is not touched again.
    ReplaceDrive(dir.path(), 'E', loop.path());
    ASSERT_TRUE(program.Start()) << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_EQ(program.Count(Balloon('E')), 0) << "an empty loop device is no medium";
    if (!loop.Attach(card.image)) GTEST_SKIP() << loop.path() << " was taken meanwhile";
    ASSERT_TRUE(program.WaitFor(Balloon('E'))) << program.Log();
    // A stop would end the backup now: the sentinel says when it is over.
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(card, 'E');
}

}  // namespace
}  // namespace e2etest
