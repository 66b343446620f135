// The real program, headless: media coming and going after start-up.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tests/e2e/fixture.h"

namespace e2etest {
namespace {

using Arrival = ProgramTest;

// The card is linked after Start, which makes it an arrival. Sync comes before Stop because a stop
// cuts off a backup under way instead of waiting for it.
TEST_F(Arrival, CardInsertedAfterStartUpIsBackedUpAsImageAndFiles) {
    Settings({{"DRV-04", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x1A2B003C, "CARD", 32);
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'E', card.image);
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(card, 'E');
    const std::vector<std::string> images = ImagesOf(Root(), card);
    ASSERT_FALSE(images.empty());
    struct stat st {};
    ASSERT_EQ(stat(images[0].c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and none may be set.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "a finished image is read-only";
    EXPECT_EQ(program.Count(Balloon('E')), 1);
    EXPECT_EQ(program.Count("[box]"), 0) << program.Log();
}

TEST_F(Arrival, RemovalBacksUpNothing) {
    Settings({{"DRV-04", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x1A2B003C, "CARD");
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'E', card.image);
    // The backup has to be complete before the card is pulled; otherwise the test would be about
    // an interrupted backup and not about a removal.
    ASSERT_TRUE(WaitBackedUp(card, 'E')) << program.Log();
    RemoveDrive(dir.path(), 'E');
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(card, 'E');  // the insertion's backup, and no other
    // A second balloon would mean that the removal had started a run of its own.
    EXPECT_EQ(program.Count(Balloon('E')), 1);
    EXPECT_EQ(program.Count("[box]"), 0) << program.Log();
}

// Differs from the insertion test in one step: the drive is linked before Start. A card found at
// start-up is the state later looks are compared with, not an arrival.
TEST_F(Arrival, CardPresentAtStartUpIsNotBackedUp) {
    Settings({{"DRV-04", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x1A2B003C, "CARD");
    ReplaceDrive(dir.path(), 'E', card.image);
    ASSERT_TRUE(program.Start()) << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectNothingOf(card, 'E');
    // The log may not mention the drive at all, which also rules out a backup that was begun and
    // given up.
    EXPECT_EQ(program.Count("'E'"), 0) << program.Log();
}

// The signal's exit waits for the backup under way, which is completed.
// SIGTERM does not wait for a backup (a shutdown kills soon after): the work
// stops at its next safe point, leaves nothing half-written, deletes nothing,
// and the exit command runs.
TEST_F(Arrival, ExitAskedForDuringABackupStopsItCleanly) {
    // MOVE is on, so a completed run would take files off the card. This gives the comparison of
    // the card's bytes its point.
    Settings({{"DRV-04", "1"}, {"MOVE", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x1A2B003C, "CARD", 32);
    // The whole image is kept so that any write to the card shows up, not just missing files.
    const std::string before = testsupport::ReadFile(card.image);
    // What a save cut off by an earlier kill left beside the settings.
    testsupport::WriteFile(dir / ".zlvpart-Old123", "DRV-04=0\r\n");
    // The leftover is given an age of one hour, as a file from an earlier run would have.
    std::filesystem::last_write_time(
        dir / ".zlvpart-Old123",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'E', card.image);
    // The balloon announces the start of the backup, so waiting for it, and not for the finished
    // backup, places the stop in the middle of the work.
    ASSERT_TRUE(program.WaitFor(Balloon('E'))) << program.Log();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    // Compared inside EXPECT_TRUE so that a failure does not print two whole card images.
    EXPECT_TRUE(testsupport::ReadFile(card.image) == before) << "nothing may leave the card";
    for (const auto& e : std::filesystem::recursive_directory_iterator(Root())) {
        // rfind with position 0 can match at the start of the name alone, so a result of 0 means
        // the name begins with the prefix of a part file.
        EXPECT_NE(e.path().filename().string().rfind(".zlvpart-", 0), 0u) << e.path();
    }
    EXPECT_EQ(program.Count("[box]"), 0) << "a stop is no failure" << program.Log();
    EXPECT_FALSE(std::filesystem::exists(dir / ".zlvpart-Old123")) << "removed at start-up";
    const std::string ini = testsupport::ReadFile(dir / "ZVL12.ini");
    // The leftover file said DRV-04=0, so finding 1 here also shows that its content did not
    // replace the settings.
    EXPECT_NE(ini.find("DRV-04=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DEFDIR="), std::string::npos) << "the exit command saves" << ini;
}

// The drive map made after start-up, with two cards in it at once.
TEST_F(Arrival, TwoDrivesChangedAtOnceAreHandledInDriveOrder) {
    Settings({{"DRV-04", "1"}, {"DRV-05", "1"}});
    // F is made and linked before E on purpose, so handling the drives in order of creation would
    // fail the test.
    const Card f = MakeCard(dir / "f.img", 0x0000F00F, "FCARD");
    const Card e = MakeCard(dir / "e.img", 0x0000E00E, "ECARD");
    ASSERT_TRUE(program.Start()) << program.Log();
    // The map is built under another name and then renamed, so both drives appear in one step.
    // Linking them directly in drives could let the program see one without the other.
    const std::string staging = dir / "staging";
    std::filesystem::create_directories(staging);
    std::filesystem::create_symlink(f.image, staging + "/F:");
    std::filesystem::create_symlink(e.image, staging + "/E:");
    std::filesystem::rename(staging, dir / "drives");
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectBackedUp(e, 'E');
    ExpectBackedUp(f, 'F');
    const std::vector<std::string> lines = program.Lines();
    // Gives the index of the first line equal to text, or the number of lines if there is none.
    const auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at(Balloon('E')), at(Balloon('F'))) << program.Log();
    // These counts are needed beside the order check: a missing balloon for F would get the index
    // past the last line and still compare as later than E.
    EXPECT_EQ(program.Count(Balloon('E')), 1);
    EXPECT_EQ(program.Count(Balloon('F')), 1);
}

}  // namespace
}  // namespace e2etest
