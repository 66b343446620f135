// Letters given by themselves: which entry a disk gets, what stays the user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/autoletters.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

class Letters : public ::testing::Test {
  protected:
    Letters() { fs::create_directories(dir / "dev"); }

    // A disk known by `identity` whose node is dev/<node>.
    platform::RemovableDisk Disk(const std::string& identity, const std::string& node) {
        testsupport::WriteFile(dir / ("dev/" + node), "");
        platform::RemovableDisk disk;
        disk.name = node;
        disk.identity = identity;
        disk.target = dir / ("dev/" + node);
        return disk;
    }
    // A run of the program: letters read from the file, given, written back.
    void Assign(const std::vector<platform::RemovableDisk>& disks) {
        platform::AutoLetters letters(platform::DriveMap::In(dir.path()), dir / "ZVL12.letters",
                                      {});
        letters.Assign(disks);
    }
    // What drives/<letter>: links to ("" for no entry).
    std::string Entry(char letter) {
        std::error_code ec;
        const fs::path to = fs::read_symlink(dir / ("drives/" + std::string(1, letter) + ":"), ec);
        return ec ? std::string() : to.string();
    }
    std::string Node(const std::string& node) { return dir / ("dev/" + node); }

    testsupport::TempDir dir;
};

TEST_F(Letters, TwoDisksGetTheFirstFreeLettersAroundTheUsersOwn) {
    testsupport::LinkDrive(dir.path(), 'E', dir / "card.img");
    Assign({Disk("serial:A", "sdb"), Disk("serial:B", "sdc")});
    EXPECT_EQ(Entry('D'), Node("sdb"));
    EXPECT_EQ(Entry('E'), dir / "card.img");
    EXPECT_EQ(Entry('F'), Node("sdc"));
    EXPECT_EQ(Entry('C'), "");
}

TEST_F(Letters, ADiskThatComesBackGetsItsLetterAgainAndAnotherDoesNotTakeIt) {
    const platform::RemovableDisk a = Disk("serial:A", "sdb");
    Assign({a});
    ASSERT_EQ(Entry('D'), Node("sdb"));
    // A is away: its entry on a kernel name goes (the next device may get
    // the name), its letter stays kept for it.
    Assign({});
    EXPECT_EQ(Entry('D'), "");
    Assign({Disk("serial:B", "sdd")});
    EXPECT_EQ(Entry('E'), Node("sdd"));
    Assign({Disk("serial:A", "sdc"), Disk("serial:B", "sdd")});  // A back, with another name
    EXPECT_EQ(Entry('D'), Node("sdc"));
    EXPECT_EQ(Entry('E'), Node("sdd"));
}

TEST_F(Letters, AKernelNameHandedOnTakesTheLetterAwayFromTheNewcomer) {
    Assign({Disk("serial:A", "sdb")});
    // A went; B now has A's node, which D: still links to.
    Assign({Disk("serial:B", "sdb")});
    EXPECT_EQ(Entry('D'), "");
    EXPECT_EQ(Entry('E'), Node("sdb"));
    Assign({Disk("serial:A", "sdc"), Disk("serial:B", "sdb")});
    EXPECT_EQ(Entry('D'), Node("sdc"));
    EXPECT_EQ(Entry('E'), Node("sdb"));
}

TEST_F(Letters, ALetterPinnedByTheUserReplacesOursAndIsNeverTouched) {
    const platform::RemovableDisk a = Disk("serial:A", "sdb");
    Assign({a});
    ASSERT_EQ(Entry('D'), Node("sdb"));
    testsupport::LinkDrive(dir.path(), 'G', a.target);
    Assign({a});
    EXPECT_EQ(Entry('D'), "");
    EXPECT_EQ(Entry('G'), a.target);
    Assign({a});
    EXPECT_EQ(Entry('D'), "");
}

TEST_F(Letters, OurEntryEditedByTheUserIsTheUsersFromThenOn) {
    Assign({Disk("serial:A", "sdb")});
    testsupport::LinkDrive(dir.path(), 'D', dir / "other.img");
    Assign({Disk("serial:A", "sdb")});
    EXPECT_EQ(Entry('D'), dir / "other.img");
    EXPECT_EQ(Entry('E'), Node("sdb"));
    // Now A's letter is E, also when the user's D: goes.
    fs::remove(dir / "drives/D:");
    Assign({Disk("serial:A", "sdb")});
    EXPECT_EQ(Entry('D'), "");
    EXPECT_EQ(Entry('E'), Node("sdb"));
}

TEST_F(Letters, OurEntryRemovedByTheUserComesBackWithTheSameLetter) {
    Assign({Disk("serial:A", "sdb"), Disk("serial:B", "sdc")});
    fs::remove(dir / "drives/D:");
    Assign({Disk("serial:A", "sdb"), Disk("serial:B", "sdc")});
    EXPECT_EQ(Entry('D'), Node("sdb"));
    EXPECT_EQ(Entry('E'), Node("sdc"));
}

}  // namespace
