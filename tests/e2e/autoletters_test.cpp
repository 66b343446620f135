// The real program, headless, on loop devices counted as removable disks
// (their images lie in the folder the settings name): letters by themselves.
#include <filesystem>

#include "tests/e2e/fixture.h"
#include "tests/support/volumemedia.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

class AutoLetter : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        Settings({{"DRV-03", "1"}});
        fs::create_directories(Cards());
        testsupport::WriteFile(dir / "ZVL12.ini", testsupport::ReadFile(dir / "ZVL12.ini") +
                                                      "[DESKTOP]\r\nLOOPFOLDER=" + Cards() +
                                                      "\r\n");
    }
    std::string Cards() const { return dir / "cards"; }
    std::string EntryD() const {
        std::error_code ec;
        return fs::read_symlink(dir / "drives/D:", ec).string();
    }
};

TEST_F(AutoLetter, ACardAppearingAfterStartUpGetsDAndKeepsItAfterARestartAndARePlug) {
    const Card card = MakeCard(Cards() + "/card.img", 0x10170001, "AUTOCARD");
    ASSERT_TRUE(program.Start()) << program.Log();
    EXPECT_EQ(EntryD(), "");
    auto loop = std::make_unique<testsupport::FreeLoopDevice>();
    if (loop->path().empty()) GTEST_SKIP() << "no free loop device";
    if (!loop->Attach(card.image)) GTEST_SKIP() << loop->path() << " was taken meanwhile";
    ASSERT_TRUE(program.WaitFor(Balloon('D'))) << program.Log();
    EXPECT_EQ(EntryD(), loop->path());
    ASSERT_TRUE(WaitBackedUp(card, 'D')) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(card, 'D');

    // A restart with the card still in: the same letter, ticked as before.
    fs::remove(dir / "zelvan.log");
    Program again(dir.path());
    ASSERT_TRUE(again.Start()) << again.Log();
    EXPECT_EQ(EntryD(), loop->path());
    // Out and in again, on another loop device: D: follows it.
    testsupport::FreeLoopDevice other;
    if (other.path().empty()) GTEST_SKIP() << "no second free loop device";
    loop.reset();
    ASSERT_TRUE(sentinel.Sync(again)) << again.Log();  // the card was seen to go
    if (!other.Attach(card.image)) GTEST_SKIP() << other.path() << " was taken meanwhile";
    ASSERT_TRUE(again.WaitFor(Balloon('D'))) << again.Log();
    EXPECT_EQ(EntryD(), other.path());
    ASSERT_TRUE(again.Stop()) << again.Log();
    EXPECT_NE(testsupport::ReadFile(dir / "ZVL12.ini").find("DRV-03=1"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "drives/E:"));
}

// The card's loop device is taken over by an image from outside the folder
// (another program's), while the program runs or while it is stopped: the
// letter is withdrawn with the card and the newcomer is never backed up.
class ReusedLoopNumber : public AutoLetter, public ::testing::WithParamInterface<bool> {};

TEST_P(ReusedLoopNumber, IsNotBackedUpUnderTheCardsLetter) {
    const bool whileRunning = GetParam();
    const Card card = MakeCard(Cards() + "/card.img", 0x10170007, "AUTOCARD");
    const Card foreign = MakeCard(dir / "foreign.img", 0x10170008, "FOREIGN");
    ASSERT_TRUE(program.Start()) << program.Log();
    testsupport::FreeLoopDevice loop;
    if (loop.path().empty()) GTEST_SKIP() << "no free loop device";
    if (!loop.Attach(card.image)) GTEST_SKIP() << loop.path() << " was taken meanwhile";
    ASSERT_TRUE(WaitBackedUp(card, 'D')) << program.Log();
    if (!whileRunning) {
        ASSERT_TRUE(program.Stop()) << program.Log();
    }
    loop.Detach();
    if (whileRunning) {
        ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
        EXPECT_EQ(EntryD(), "") << "kept after its image went";
    }
    if (!loop.Attach(foreign.image)) GTEST_SKIP() << loop.path() << " was taken meanwhile";
    Program again(dir.path());
    Program& running = whileRunning ? program : again;
    if (!whileRunning) {
        fs::remove(dir / "zelvan.log");
        ASSERT_TRUE(again.Start()) << again.Log();
    }
    ASSERT_TRUE(sentinel.Sync(running)) << running.Log();
    ASSERT_TRUE(sentinel.Sync(running)) << running.Log();
    EXPECT_EQ(EntryD(), "");
    ASSERT_TRUE(running.Stop()) << running.Log();
    ExpectNothingOf(foreign, 'D');
    EXPECT_EQ(running.Count("ドライブ 'D' をバックアップ中"), whileRunning ? 1 : 0)
        << running.Log();
}

INSTANTIATE_TEST_SUITE_P(When, ReusedLoopNumber, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WhileRunning" : "WhileStopped");
});

TEST_F(AutoLetter, TurnedOffGivesNoLetter) {
    testsupport::WriteFile(dir / "ZVL12.ini",
                           testsupport::ReadFile(dir / "ZVL12.ini") + "AUTOLETTERS=0\r\n");
    const Card card = MakeCard(Cards() + "/card.img", 0x10170002, "AUTOCARD");
    testsupport::FreeLoopDevice loop;
    if (loop.path().empty()) GTEST_SKIP() << "no free loop device";
    if (!loop.Attach(card.image)) GTEST_SKIP() << loop.path() << " was taken meanwhile";
    ASSERT_TRUE(program.Start()) << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(EntryD(), "");
    ExpectNothingOf(card, 'D');
}

}  // namespace
}  // namespace e2etest
