// The real program as the unprivileged user nobody, opening a loop device
// through udisks2 on a system bus of the test's own: polkit decides.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/e2e/fixture.h"
#include "tests/support/volumemedia.h"
#include "tests/udisks/asnobody.h"
#include "tests/udisks/udisksservices.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

class Udisks : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = udiskstest::ServicesUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "/usr/bin/setpriv is not installed";
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        services = std::make_unique<udiskstest::Services>();
        ASSERT_TRUE(services->up());
    }
    void TearDown() override { services.reset(); }
    bool Arrive(Program& p, const testsupport::LoopDevice& loop) {
        return udiskstest::ArriveAsNobody(p, dir.path(), loop.path());
    }

    std::unique_ptr<udiskstest::Services> services;
};

// polkit's yes for the user, as the example rule of the package gives it.
void GrantOpenDevice(const std::string& rule) {
    testsupport::WriteFile(
        rule,
        "polkit.addRule(function(action, subject) {\n"
        "  if (action.id.indexOf(\"org.freedesktop.udisks2.open-device\") == 0 &&\n"
        "      subject.user == \"nobody\") return polkit.Result.YES;\n"
        "});\n");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // polkitd reads its rules again
}

// A move reads and writes the card through the one descriptor udisks2 hands
// out: the files leave the card, and fsck.fat finds it clean.
TEST_F(Udisks, NobodyWithTheRuleMovesTheCard) {
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}, {"DOIMAGE", "0"}});
    const Card card = MakeCard(dir / "card.img", 0x10170006, "UDISKS");
    testsupport::LoopDevice loop(card.image);
    testsupport::RunChecked("udevadm settle -t 10");
    GrantOpenDevice(services->RulePath());
    ASSERT_TRUE(Arrive(program, loop)) << program.Log();
    ASSERT_TRUE(program.WaitFor("3 個のファイルをカードから移動しました")) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(FileBackupsOf(Root(), card, 'D').size(), 1u);
    const testsupport::CommandResult listed =
        testsupport::Run("LC_ALL=C.UTF-8 mdir -/ -b -i " + testsupport::Quote(card.image) + " ::/");
    EXPECT_EQ(listed.output.find("IMG_0001.JPG"), std::string::npos) << listed.output;
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

TEST_F(Udisks, NobodyBacksUpALoopDeviceOnceAPolkitRuleGrantsIt) {
    Settings({{"DRV-03", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10170005, "UDISKS");
    testsupport::LoopDevice loop(card.image);
    testsupport::RunChecked("udevadm settle -t 10");

    // No grant: udisks2 tells what the card is, but its image needs the
    // device itself; the reason is told, nothing is backed up.
    ASSERT_TRUE(Arrive(program, loop)) << program.Log();
    ASSERT_TRUE(program.WaitFor("論理イメージバックアップに失敗しました。")) << program.Log();
    EXPECT_EQ(program.Count("アクセス権がありません (" + loop.path() +
                            ") | 付属の polkit 規則を入れ、zelvan グループに入ると使えます"),
              1)
        << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectNothingOf(card, 'D');

    GrantOpenDevice(services->RulePath());
    fs::remove(dir / "zelvan.log");
    Program granted(dir.path());
    ASSERT_TRUE(Arrive(granted, loop)) << granted.Log();
    ASSERT_TRUE(granted.WaitFor(Balloon('D'))) << granted.Log();
    // Stopped only once the copies are whole: a stop ends the file backup where it is.
    ASSERT_TRUE(WaitBackedUp(granted, card, 'D')) << granted.Log();
    ASSERT_TRUE(granted.Stop()) << granted.Log();
    ExpectBackedUp(card, 'D');
}

}  // namespace
}  // namespace e2etest
