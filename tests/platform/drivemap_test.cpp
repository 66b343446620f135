/*
 * Checks how a drive letter becomes a volume window: the entry for the letter in the drives folder
 * is followed to an image, and the result gives its path, offset, length and sector size. Images
 * and partition tables are made afresh in a temporary folder, with real tools laying down the
 * tables. Failures come back as DeviceError values, which the tests tell apart by cause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/drivemap.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

namespace fs = std::filesystem;
using platform::DeviceError;
using testsupport::Quote;
using testsupport::RunChecked;

namespace {

class DriveMap : public testing::Test {
  protected:
    // Must come first, as drives and map are both initialised from it.
    testsupport::TempDir dir;
    std::string drives = dir / "drives";
    platform::DriveMap map = platform::DriveMap::In(dir.path());
};

// The steps build on each other, each changing one thing: no folder, no entry, a dangling link, an
// empty file, then a directory in place of an image. A link to nothing counts as NoEntry, while a
// target that exists with zero bytes is NoMedium.
TEST_F(DriveMap, EntriesThatHoldNoVolumeFailQuietly) {
    EXPECT_EQ(map.Resolve('E').error(),
              DeviceError::NoEntry);  // no drive map at all
    fs::create_directories(drives);
    EXPECT_EQ(map.Resolve('E').error(), DeviceError::NoEntry);
    testsupport::LinkDrive(dir.path(), 'E', dir / "gone.img");
    EXPECT_EQ(map.Resolve('E').error(), DeviceError::NoEntry);
    testsupport::WriteFile(dir / "empty.img", "");
    testsupport::LinkDrive(dir.path(), 'E', dir / "empty.img");
    EXPECT_EQ(map.Resolve('E').error(), DeviceError::NoMedium);
    fs::create_directories(drives + "/F:");
    EXPECT_EQ(map.Resolve('F').error(), DeviceError::Invalid);
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range check that is off
    // by one.
    for (char bad : {'1', '@', '[', '\0'}) {
        EXPECT_EQ(map.Resolve(bad).error(), DeviceError::Invalid) << int(bad);
    }
}

TEST_F(DriveMap, LetterCaseIsIgnoredAndImagesMayStandInTheMap) {
    fs::create_directories(drives);
    testsupport::MakeEmptyImage(drives + "/g:",
                                1024ull * 1024);  // the image file itself, lower case
    testsupport::MakeEmptyImage(dir / "e.img", 2ull * 1024 * 1024);
    testsupport::LinkDrive(dir.path(), 'E', dir / "e.img");
    for (char letter : {'E', 'e'}) {
        auto e = map.Resolve(letter);
        ASSERT_TRUE(e.ok());
        // The path is that of the image at the end of the link, not of the entry in the map.
        EXPECT_EQ(e->path, fs::canonical(dir / "e.img").string());
        EXPECT_FALSE(e->isBlockDevice);
        EXPECT_EQ(e->offset, 0u);
        EXPECT_EQ(e->length, 2u * 1024 * 1024);
        EXPECT_EQ(e->sectorSize, 512u);
    }
    auto g = map.Resolve('G');
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->length, 1024u * 1024);
}

// The window is the first partition that sfdisk(8) lays down, or the whole file.
TEST_F(DriveMap, WindowIsTheFirstPartitionOfATable) {
    // Offsets and lengths are in sectors of 512 bytes, as in the sfdisk scripts: start 2048 gives
    // byte offset 1048576. An empty first slot is passed over, and so is an extended partition
    // (type 5), which leaves the window at the next primary one, sector 20480.
    struct Case {
        const char* name;
        std::string script;
        uint64_t offset, length;
    } cases[] = {
        {"mbr", "label: dos\nstart=2048, size=20480, type=c\nstart=22528, type=83\n", 2048, 20480},
        {"gpt", "label: gpt\nstart=4096, size=8192\nstart=12288, size=4096\n", 4096, 8192},
        {"mbr second slot only", "label: dos\n2: start=8192, size=4096, type=6\n", 8192, 4096},
        {"mbr extended first",
         "label: dos\nstart=2048, size=16384, type=5\nstart=20480, size=4096, type=c\n", 20480,
         4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string img = dir / "disk.img";
        testsupport::MakeEmptyImage(img, 32ull * 1024 * 1024);
        testsupport::WritePartitionTable(img, c.script);
        testsupport::LinkDrive(dir.path(), 'E', img);
        auto w = map.Resolve('E');
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(w->offset, c.offset * 512);
        EXPECT_EQ(w->length, c.length * 512);
    }
}

// The map is the folder it was made with: a later change of the current
// directory leads nowhere else, and a relative folder is taken at once.
TEST_F(DriveMap, IsFixedWhenMadeWhateverTheCurrentDirectoryBecomes) {
    testsupport::MakeEmptyImage(dir / "mine.img", 1024ull * 1024);
    testsupport::LinkDrive(dir.path(), 'E', dir / "mine.img");
    testsupport::TempDir elsewhere;
    testsupport::MakeEmptyImage(elsewhere / "other.img", 2ull * 1024 * 1024);
    testsupport::LinkDrive(elsewhere.path(), 'E', elsewhere / "other.img");
    testsupport::LinkDrive(elsewhere.path(), 'F', elsewhere / "other.img");
    // Optional so that the map can be made inside the scope below, while the current directory is
    // dir, and still be used after that scope ends.
    std::optional<platform::DriveMap> relative;
    {
        testsupport::ScopedChdir here(dir.path());
        relative.emplace("drives");
    }
    testsupport::ScopedChdir there(elsewhere.path());
    for (const platform::DriveMap& m : {map, *relative}) {
        // The map made from plain "drives" reports the absolute folder too, so both maps must pass
        // the same checks.
        EXPECT_EQ(m.folder(), drives);
        auto e = m.Resolve('E');
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(e->length, 1024u * 1024);
        // F exists only under elsewhere, the current directory now, so finding it would mean that
        // the lookup had followed the directory.
        EXPECT_EQ(m.Resolve('F').error(), DeviceError::NoEntry);
    }
}

// The last name is a single accented letter in UTF-8, but two bytes before the colon, and is
// refused like "EF:". Accepted lower-case names give the upper-case letter.
TEST(DriveMapNames, OnlyALetterAndAColonNameADrive) {
    const struct {
        const char* name;
        std::optional<char> letter;
    } cases[] = {{"E:", 'E'},           {"e:", 'E'},          {"Z:", 'Z'},
                 {"a:", 'A'},           {"E", std::nullopt},  {"EF:", std::nullopt},
                 {"E:x", std::nullopt}, {"1:", std::nullopt}, {"@:", std::nullopt},
                 {"[:", std::nullopt},  {"", std::nullopt},   {"\xC3\x89:", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DriveMap::EntryLetter(c.name), c.letter) << c.name;
    }
}

TEST_F(DriveMap, APartitionPastTheEndOfACutImageKeepsWhatExists) {
    std::string img = dir / "cut.img";
    testsupport::MakeEmptyImage(img, 32ull * 1024 * 1024);
    testsupport::WritePartitionTable(img, "label: dos\nstart=2048, size=60000, type=c\n");
    // Cut only after the table is written, because sfdisk would not lay down a partition that runs
    // past the end of the image. The table sits in the first sector and survives the cut.
    RunChecked("truncate -s 4M " + Quote(img));
    testsupport::LinkDrive(dir.path(), 'E', img);
    auto w = map.Resolve('E');
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w->offset, 2048u * 512);
    // The partition starts at 1 MiB and claims 60000 sectors, but the file ends at 4 MiB, so the
    // window shrinks to 3 MiB.
    EXPECT_EQ(w->offset + w->length, 4u * 1024 * 1024);
}

}  // namespace
