// The real program, headless: a device it cannot use is named with the reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/fixture.h"
#include "tests/support/volumemedia.h"

namespace e2etest {
namespace {

class Reason : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A skip in the base's SetUp returns only from that function, so without this check the
        // card and loop device would still be set up.
        if (IsSkipped()) return;
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        card = MakeCard(dir / "card.img", 0x10170003, "REASON");
        loop = std::make_unique<testsupport::LoopDevice>(card.image);
    }
    Card card;
    // Destroyed before the base's dir, so the loop device goes before the folder that holds its
    // image.
    std::unique_ptr<testsupport::LoopDevice> loop;
};

TEST_F(Reason, ADeviceHeldByAnotherProgramIsNamedInTheImageBox) {
    Settings({{"DRV-03", "1"}});
    ASSERT_TRUE(program.Start()) << program.Log();
    // On a block device O_EXCL without O_CREAT claims exclusive use, and another exclusive open
    // fails with EBUSY until it is closed. Taken before the drive entry appears, so the program
    // never meets the card unheld.
    const int held = open(loop->path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ReplaceDrive(dir.path(), 'D', loop->path());  // the card arrives, held
    // The holder is this test's own process, named with its id.
    const std::string holder = "(PID " + std::to_string(getpid()) + ") が使用中です";
    // Kept in a variable so that the descriptor is closed before a failed ASSERT can return.
    const bool told = program.WaitFor(holder);
    close(held);
    ASSERT_TRUE(told) << program.Log();
    EXPECT_EQ(program.Count("[box] 論理イメージバックアップに失敗しました。 | "
                            "ファイルバックアップはキャンセルされます | "),
              1)
        << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectNothingOf(card, 'D');
}

// The program as the unprivileged user nobody, for whom the loop device is closed.
TEST_F(Reason, ADeviceUnreadableForWantOfRightsIsNamedOnceInANotice) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
    if (!testsupport::HaveCommand("setpriv")) GTEST_SKIP() << "setpriv is needed";
    Settings({{"DRV-03", "1"}});
    // Linked before the start, unlike in the test above, so the card is already there when the
    // program comes up.
    ReplaceDrive(dir.path(), 'D', loop->path());
    const std::string wrapper = dir / "as-nobody";
    testsupport::WriteRunAsNobody(wrapper, ProgramPath(), dir.path());
    // Read before the variable changes, as the real path is needed to put it back.
    const std::string binary = ProgramPath();
    setenv("ZLV_TEST_BIN", wrapper.c_str(), 1);
    // Not asserted until ZLV_TEST_BIN is restored: an early return here would leave the wrapper in
    // place for later tests in this process.
    const bool started = program.Start();
    setenv("ZLV_TEST_BIN", binary.c_str(), 1);
    ASSERT_TRUE(started) << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    // A second round after the first gives the notice a chance to repeat, which the count of 1
    // below would catch.
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(
        program.Count("[balloon] Zelvan: ドライブ 'D' を読み取れません | アクセス権がありません (" +
                      loop->path() + ")"),
        1)
        << program.Log();
    ExpectNothingOf(card, 'D');
}

}  // namespace
}  // namespace e2etest
