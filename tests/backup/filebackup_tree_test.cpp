/*
 * Backs up FAT12, FAT16 and FAT32 images linked as drive E and compares the result with what
 * mtools extracts from the same image. The parameterised test builds the volume, takes its
 * reference copies, runs the backup and then checks contents, folders, times, the checksum list
 * and the untouched image. Two further tests cover a folder whose entry points back at itself and
 * the status text of a long copy. Each test changes into its own temporary folder before backing
 * up, because the drive map is found relative to the current directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "backup/filebackup.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::TempDir;

namespace {

// The name also becomes the suffix of the generated test, so it may hold letters, digits and
// underscores only.
struct FatCase {
    const char* name;
    int fatBits;
    uint64_t sizeKiB;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FatCase; otherwise failures print the raw bytes.
void PrintTo(const FatCase& c, std::ostream* os) {
    *os << c.name;
}

// Everything a card can hold that a copy could get wrong.
const std::vector<Entry> kTree = {
    {"DCIM", kFolder, ""},
    {"DCIM/100CANON", kFolder, ""},
    {"DCIM/100CANON/IMG_0001.JPG", 70000, ""},
    {"DCIM/100CANON/IMG_0002.JPG", 3000, ""},
    {"DCIM/EMPTY2", kFolder, ""},
    {"A long file name with spaces.txt", 1234, ""},
    {"日本語のファイル名.txt", 500, ""},
    {"写真", kFolder, ""},
    {"写真/夏休みの思い出.jpg", 20000, ""},
    {"EMPTY", kFolder, ""},
    {"HIDDEN.TXT", 40, "+h"},
    {"SYSTEM.DAT", 50, "+s"},
    {"READONLY.TXT", 60, "+r"},
    {"HIDDIR", kFolder, "+h"},
    {"HIDDIR/inside.txt", 70, ""},
    {"ZERO.BIN", 0, ""},
    {"L1", kFolder, ""},
    {"L1/L2", kFolder, ""},
    {"L1/L2/L3", kFolder, ""},
    {"L1/L2/L3/L4", kFolder, ""},
    {"L1/L2/L3/L4/L5", kFolder, ""},
    {"L1/L2/L3/L4/L5/L6", kFolder, ""},
    {"L1/L2/L3/L4/L5/L6/deep file.txt", 100, ""},
};

class FileBackupTree : public testing::TestWithParam<FatCase> {};

TEST_P(FileBackupTree, CopyEqualsMcopyWithTimesAndLeavesTheVolumeAlone) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, GetParam().sizeKiB, GetParam().fatBits, 0x1A2B003C, "CARD");
    BuildVolume(image, dir / "work", kTree);
    AddFragmentedFile(image, dir / "work", "FRAGMENT.BIN");
    testsupport::LinkDrive(dir.path(), 'E', image);
    // Both references are taken before the backup runs, so nothing it does to the image can leak
    // into what it is compared with.
    fs::copy_file(image, dir / "before.img");
    Extract(image, dir / "expected");

    ScopedRecorder scoped;
    BackUp({.backupRoot = dir / "root"});

    const std::string serialFolder = dir / "root/CARD/1A2B-003C";
    // OnlyEntry gives "" unless there is exactly one run folder; the path then names no copy and
    // the assertion below stops the test.
    const std::string copy = serialFolder + "/" + OnlyEntry(serialFolder) + "/E";
    ASSERT_TRUE(fs::is_directory(copy)) << copy;
    EXPECT_EQ(DiffTrees(dir / "expected", copy), "");
    EXPECT_EQ(ListFolders(copy), ListFolders(dir / "expected"));
    EXPECT_EQ(FileTimes(copy), FileTimes(dir / "expected"));
    // Every copy has its line, and the standard tool finds each one as listed.
    const std::string list = copy + ".xxh128";
    const ListCheck check = XxhsumCheckAll(dir / "root");
    EXPECT_EQ(check.lists, 1);
    EXPECT_EQ(check.status, 0) << check.output;
    // The list has a line for each file and none for folders. Reading from standard input keeps
    // the file name out of the output of wc, so just the number and a newline remain.
    EXPECT_EQ(testsupport::Run("wc -l < " + testsupport::Quote(list)).output,
              std::to_string(ListFiles(dir / "expected").size()) + "\n");
    // One byte changed in a copy: the tool names that file.
    std::string bytes = testsupport::ReadFile(copy + "/FRAGMENT.BIN");
    // Flipping one bit keeps the length, so only the checksum can reveal the change.
    bytes[bytes.size() / 2] ^= 0x01;
    // The rewrite must not depend on the mode the backup gave the copy.
    fs::permissions(copy + "/FRAGMENT.BIN", fs::perms::owner_write, fs::perm_options::add);
    testsupport::WriteFile(copy + "/FRAGMENT.BIN", bytes);
    const ListCheck changed = XxhsumCheckAll(dir / "root");
    EXPECT_NE(changed.status, 0);
    EXPECT_NE(changed.output.find("E/FRAGMENT.BIN: FAILED"), std::string::npos) << changed.output;
    EXPECT_EQ(testsupport::Run("cmp " + testsupport::Quote(dir / "before.img") + " " +
                               testsupport::Quote(image))
                  .status,
              0)
        << "a copy without move changed the volume";
}

// Reads n bytes, at most 4, as a little-endian number, from the highest byte down. Bytes 00 02
// give 2 first, then (2 << 8) | 0 = 512. The cast to uint8_t keeps bytes above 0x7F from being
// sign-extended into v.
uint32_t Le(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
    return v;
}

// Makes the entry B inside folder A point back at A's own cluster (FAT12/16 layout).
void LoopFolderOntoItsParent(const std::string& image) {
    std::string b = testsupport::ReadFile(image);
    const uint32_t sector = Le(b, 11, 2), perCluster = Le(b, 13, 1), reserved = Le(b, 14, 2);
    // The root directory follows the reserved sectors and all FATs, and the data area follows the
    // root's 32-byte entries. With 512-byte sectors, 1 reserved sector, 2 FATs of 9 sectors and
    // 224 entries, root is 19 * 512 = 9728 and data is 9728 + 7168 = 16896.
    const uint32_t root = (reserved + Le(b, 16, 1) * Le(b, 22, 2)) * sector;
    const uint32_t data = root + Le(b, 17, 2) * 32;
    // A short name is padded to 11 bytes and followed by the attribute byte, where 0x10 marks a
    // folder. Starting at root keeps the boot sector and the FATs out of the search.
    const size_t a = b.find("A          \x10", root);
    ASSERT_NE(a, std::string::npos);
    const uint32_t cluster = Le(b, a + 26, 2);
    // Cluster numbers start at 2, so cluster 2 lies right at the start of the data area.
    const size_t folder = data + (cluster - 2) * perCluster * sector;
    const size_t entry = b.find("B          \x10", folder);
    ASSERT_NE(entry, std::string::npos);
    // The first cluster is stored low byte first. Once B carries A's number, opening A/B lists A
    // again, B included, and the path has no end.
    b[entry + 26] = static_cast<char>(cluster & 0xFF);
    b[entry + 27] = static_cast<char>(cluster >> 8);
    testsupport::WriteFile(image, b);
}

TEST(FileBackupDamaged, FolderThatContainsItselfEndsWithoutCrashOrEscape) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0x0BAD0BAD, "LOOP");
    BuildVolume(image, dir / "work", {{"A", kFolder, ""}, {"A/B", kFolder, ""}});
    LoopFolderOntoItsParent(image);
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    std::string statusAfter = "unset";
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        // The root lies one level below sandbox, so anything written beside it shows up in the
        // OnlyEntry check.
        ApplyOptions(window, {.backupRoot = dir / "sandbox/root", .moveAfterBackup = 1});
        FileBackup(window).BackupFiles('E' - 'A');
        // The text is taken here because the window no longer exists once RunInRecordingWindow
        // returns. The start value "unset" tells a body that never got this far from an emptied
        // status line.
        statusAfter = window.StatusText();
    });
    EXPECT_EQ(statusAfter, "");
    EXPECT_EQ(OnlyEntry(dir / "sandbox"), "root");
    // Nothing but the (empty) checksum list was written.
    for (const std::string& file : ListFiles(dir / "sandbox")) {
        EXPECT_EQ(fs::path(file).filename(), "E.xxh128") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(AllFat, FileBackupTree,
                         testing::Values(FatCase{"FAT12", 12, 1440}, FatCase{"FAT16", 16, 16384},
                                         FatCase{"FAT32", 32, 34000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The status line may be painted at the screen's pace; a long copy is not
// left under the name of the file before it.
TEST(FileBackupStatus, ALongCopyShowsItsOwnName) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 16384, 16, 0x00C0FFEE, "CARD");
    BuildVolume(image, dir / "work", {{"A.THM", 200, ""}, {"B.MP4", 3 << 20, ""}});
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    std::vector<std::string> shownNow;
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        ApplyOptions(window, {.backupRoot = dir / "root"});
        FileBackup(window).BackupFiles('E' - 'A');
        shownNow = window.shownNow;
    });
    // The list must match exactly, so a text painted at once for the 200-byte A.THM fails the test
    // just as a missing one for the 3 MiB B.MP4 does.
    EXPECT_EQ(shownNow, std::vector<std::string>{"copying... B.MP4 - E:\\"});
}

}  // namespace
