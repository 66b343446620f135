// A recovery killed before its read-back ended: the next start of the real
// program tells of it, and the card it left mixed is not moved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backup/recoverytexts.h"
#include "drives/recoveryrecord.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/support/backupmedia.h"
#include "tests/support/programrun.h"
#include "tests/support/testsupport.h"

using namespace recoverytest;
using testsupport::Quote;

namespace {

// The recovery in a child of its own, killed once every track is written and
// the read-back begins: the last moment before the card is called done.
void RecoverAndDie(const Scene& scene) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Request request = scene.Ask({IDOK, IDOK});
        request.onShown = [](const std::string& text) {
            if (text == "Now Verifying drive E...") raise(SIGKILL);
        };
        Recover(request);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(InterruptedRecovery, IsToldAtTheNextStartAndItsCardIsNotMoved) {
    if (e2etest::ProgramPath().empty()) GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
    Scene scene(16384, 16384, false);
    RecoverAndDie(scene);
    ASSERT_TRUE(std::filesystem::exists(scene.dir / "ZVL12.recovery"));

    // The card comes after the start, as a card put in again would.
    std::filesystem::remove(scene.dir / "drives/E:");
    e2etest::WriteSettings(scene.dir.path(), {{"DRV-04", "1"}, {"MOVE", "1"}});
    e2etest::Program program(scene.dir.path());
    ASSERT_TRUE(program.Start()) << program.Log();
    const std::string told =
        "[question] ドライブ 'E' のメディアへのイメージ " + scene.zvk + " からのリカバリ";
    EXPECT_EQ(program.Count(told), 1) << program.Log();
    testsupport::LinkDrive(scene.dir.path(), 'E', scene.drive->image());
    ASSERT_TRUE(program.WaitFor("リカバリが完了していないメディアです")) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(program.Count(told), 2) << "at the start and when the card came\n" << program.Log();
    EXPECT_EQ(program.Count("個のファイルをカードから移動しました"), 0) << program.Log();
    const testsupport::CommandResult listed = testsupport::Run(
        "LC_ALL=C.UTF-8 mdir -b -i " + Quote(scene.drive->image()) + " ::/DATA.BIN");
    EXPECT_EQ(listed.status, 0) << "the card keeps its file\n" << listed.output;
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + Quote(scene.drive->image()));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    // Not dismissed (the headless default is Cancel): still remembered, until
    // a recovery of the card ends with its read-back.
    EXPECT_EQ(RecoveryRecords().size(), 1u);
    const Outcome again = Recover(scene.Ask({IDOK, IDOK}));
    ASSERT_FALSE(again.Boxes().empty());
    EXPECT_EQ(again.Boxes().back(), recoverytexts::kFinished);
    EXPECT_TRUE(RecoveryRecords().empty());
}

}  // namespace
