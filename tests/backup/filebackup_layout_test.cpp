/*
 * Runs file backups of small FAT images and checks the folders they make, the messages shown and
 * what stays on the card. A test works in its own temporary folder: it formats an image, fills it
 * where files are needed, links it as a drive letter, then starts the recorder and the backup.
 * Results are read back from the backup tree, the recorder and the image itself. The drive must be
 * linked and the image finished before the backup starts. The first half covers label, serial,
 * time and drive folders, the second the status line and the move option.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "backup/filebackup.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::TempDir;

namespace {

// The local time of now as the time folder names it.
std::string Stamp() {
    // The stamp has a fixed width and runs from year down to second, so comparing two stamps as
    // strings compares their times.
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
    return text;
}

// A label that mkfs.fat refuses, written over the 11 label bytes it made.
void PatchLabel(const std::string& image, const std::string& made, const std::string& label) {
    std::string bytes = testsupport::ReadFile(image);
    // Both labels are padded with spaces and cut to 11 bytes, so the replacement never shifts the
    // image: "CARD" becomes "CARD" and seven spaces.
    const std::string from = (made + "           ").substr(0, 11);
    const std::string to = (label + "           ").substr(0, 11);
    // Every match is replaced, since FAT keeps the label in the boot sector and again in a root
    // directory entry. Searching on from at + 1 makes the loop end whatever the new label holds.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, 11, to);
    }
    testsupport::WriteFile(image, bytes);
}

struct LayoutCase {
    const char* name;
    // Must not be empty when patchedLabel is set: PatchLabel would then search for eleven spaces
    // and overwrite any such run.
    std::string mkfsLabel;
    std::string patchedLabel;  // empty: keep
    std::string labelFolder;   // empty: any one safe folder directly below the root
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class FileBackupLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FileBackupLayout, FoldersAreLabelSerialTimeAndDrive) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    // The serial is split into two halves of four hex digits with leading zeros kept, so
    // 0x00AB12CD must give the folder 00AB-12CD.
    testsupport::MakeFatImage(image, 1440, 12, 0x00AB12CD, GetParam().mkfsLabel);
    if (!GetParam().patchedLabel.empty()) {
        PatchLabel(image, GetParam().mkfsLabel, GetParam().patchedLabel);
    }
    BuildVolume(image, dir / "work", {{"A.TXT", 10, ""}});
    testsupport::LinkDrive(dir.path(), 'F', image);
    // The root sits one level down so that an escape shows: a label used raw as ".." would put the
    // serial folder in sandbox, beside root.
    fs::create_directories(dir / "sandbox");

    ScopedRecorder scoped;
    // The backup picks its time itself, so the test takes a stamp on either side and expects the
    // folder's name to lie between them, both ends included.
    const std::string before = Stamp();
    BackUp({.backupRoot = dir / "sandbox/root"}, 'F');
    const std::string after = Stamp();

    // Nothing may land beside the root, whatever the label says.
    EXPECT_EQ(OnlyEntry(dir / "sandbox"), "root");
    const std::string label = OnlyEntry(dir / "sandbox/root");
    // Stops here on failure, because the paths below are built from this name.
    ASSERT_NE(label, "");
    if (!GetParam().labelFolder.empty()) {
        EXPECT_EQ(label, GetParam().labelFolder);
    }
    EXPECT_NE(label, "..");
    EXPECT_NE(label, ".");
    const std::string serial = dir / "sandbox/root" + "/" + label + "/00AB-12CD";
    const std::string time = OnlyEntry(serial);
    EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]{8}-[0-9]{6}"))) << time;
    EXPECT_LE(before, time);
    EXPECT_LE(time, after);
    // The drive's folder holds the card's tree alone; its checksum list lies beside it.
    EXPECT_EQ(ListFiles(serial + "/" + time), (std::vector<std::string>{"F.xxh128", "F/A.TXT"}));
    EXPECT_EQ(ListFolders(serial + "/" + time), std::vector<std::string>{"F"});
}

// The dotted labels leave labelFolder empty, so any single folder inside the root passes. In the
// last case the newline and the tab each turn into an underscore.
INSTANTIATE_TEST_SUITE_P(Labels, FileBackupLayout,
                         testing::Values(LayoutCase{"Label", "CARD", "", "CARD"},
                                         LayoutCase{"NoLabel", "", "", "[No Name]"},
                                         LayoutCase{"LabelDotDot", "XXXXXXXX", "..", ""},
                                         LayoutCase{"LabelDotDotSlash", "XXXXXXXX", "../../x", ""},
                                         LayoutCase{"LabelWithNewline", "XXXXXXXX", "A\nB\tC",
                                                    "A_B_C"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileBackupLayout, EmptyVolumeGetsItsFoldersAndAnEmptyStatusLine) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0x12345678, "");
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    // Neither "unset" nor the "hint" set below is empty, so an empty text at the end shows that
    // the backup cleared the line.
    std::string statusAfter = "unset";
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        // A move is asked for, so the run must also cope with having nothing to delete.
        ApplyOptions(window, {.backupRoot = dir / "root", .moveAfterBackup = 1});
        window.SetStatusText("hint");
        // Drives are passed as a zero-based index: 'E' - 'A' is 4.
        FileBackup(window).BackupFiles('E' - 'A');
        statusAfter = window.StatusText();
    });
    const std::string serial = dir / "root/[No Name]/1234-5678";
    const std::string time = serial + "/" + OnlyEntry(serial);
    EXPECT_EQ(ListFolders(time), std::vector<std::string>{"E"});
    // Nothing copied, nothing listed: the list is there, empty.
    EXPECT_EQ(ListFiles(time), std::vector<std::string>{"E.xxh128"});
    EXPECT_EQ(testsupport::ReadFile(time + "/E.xxh128"), "");
    EXPECT_EQ(statusAfter, "");
}

// A FAT16 card whose boot sector claims no root entries: recognised as FAT,
// refused by the file engine. The user is told why; no empty dated folder.
TEST(FileBackupLayout, UnreadableFileSystemIsToldAndMakesNoFolder) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 16384, 16, 0x12345678, "BROKEN");
    // Two zero bytes go over the root entry count at offset 17 of the boot sector; conv=notrunc
    // keeps the rest of the image.
    testsupport::RunChecked("printf '\\000\\000' | dd of=" + testsupport::Quote(image) +
                            " bs=1 seek=17 conv=notrunc status=none");
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    // Starts at a value that is neither busy nor idle, so the 0 expected below must have been read
    // after the backup.
    int32_t busyAfter = -1;
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        // A failed ASSERT_TRUE leaves just this lambda; the checks after the window still run,
        // with busyAfter at -1.
        ASSERT_TRUE(window.Slot('E' - 'A')->IsPresent()) << "the volume query still sees FAT";
        ApplyOptions(window, {.backupRoot = dir / "root"});
        FileBackup(window).BackupFiles('E' - 'A');
        busyAfter = window.busy;
    });
    const std::vector<std::string> boxes = scoped.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 can match at the start alone, so this tests for a prefix. The size
    // check after it demands that a reason follows that first line.
    EXPECT_EQ(boxes[0].rfind("ドライブ 'E' のファイルシステムを読み取れませんでした\r\n", 0), 0u)
        << boxes[0];
    EXPECT_GT(boxes[0].size(),
              std::string("ドライブ 'E' のファイルシステムを読み取れませんでした\r\n").size());
    EXPECT_FALSE(fs::exists(dir / "root/BROKEN"));
    EXPECT_EQ(busyAfter, 0);
}

// Both backups must start within one second; a second boundary between them is retried.
TEST(FileBackupLayout, TwoBackupsInOneSecondShareTheTimeFolderAndTheSecondReplaces) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0x0000FFFF, "CARD");
    BuildVolume(image, dir / "work", {{"A.TXT", 300, ""}, {"D", kFolder, ""}, {"D/B.TXT", 20, ""}});
    testsupport::LinkDrive(dir.path(), 'E', image);
    Extract(image, dir / "expected");

    ScopedRecorder scoped;
    const std::string serial = dir / "root/CARD/0000-FFFF";
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        // Clears the folders of a failed attempt, which would otherwise count as further time
        // folders.
        fs::remove_all(dir / "root");
        RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
            ApplyOptions(window, {.backupRoot = dir / "root"});
            const std::string start = Stamp();
            // Waits for the clock to step to a new second, which leaves both backups nearly all of
            // it.
            while (Stamp() == start) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            FileBackup(window).BackupFiles('E' - 'A');
            const std::string copy = serial + "/" + OnlyEntry(serial) + "/E";
            // One copy is overwritten and one removed, so the trees match at the end only if the
            // second backup wrote both again.
            testsupport::WriteFile(copy + "/A.TXT", "spoiled");
            fs::remove(copy + "/D/B.TXT");
            FileBackup(window).BackupFiles('E' - 'A');
        });
        // A single time folder means that both runs shared it; with two there is no only entry,
        // and the loop tries again.
        sameSecond = OnlyEntry(serial) != "";
    }
    ASSERT_TRUE(sameSecond) << "the two backups never fell into one second";
    EXPECT_EQ(DiffTrees(dir / "expected", serial + "/" + OnlyEntry(serial) + "/E"), "");
}

struct StatusCase {
    const char* name;
    int32_t move;
    std::vector<std::string> statuses;
    std::vector<std::string> leftOnVolume;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class FileBackupStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(FileBackupStatus, StatusLineShowsEachFileAndEndsEmpty) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0x11112222, "CARD");
    BuildVolume(image, dir / "work",
                {{"A.TXT", 5, ""},
                 {"DCIM", kFolder, ""},
                 {"DCIM/IMG_0001.JPG", 4000, ""},
                 {"DCIM/SUB", kFolder, ""},
                 {"DCIM/SUB/C.TXT", 7, ""}});
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    BackUp({.backupRoot = dir / "root", .moveAfterBackup = GetParam().move});

    EXPECT_EQ(scoped.recorder.Statuses(), GetParam().statuses);
    // The window must have been marked busy at each moment the recorder noted.
    for (int32_t busy : scoped.recorder.busySeen) EXPECT_EQ(busy, 1);
    Extract(image, dir / "after");
    EXPECT_EQ(ListFiles(dir / "after"), GetParam().leftOnVolume);
    // A move takes files but leaves their folders, so this holds for all the cases.
    EXPECT_EQ(ListFolders(dir / "after"), (std::vector<std::string>{"DCIM", "DCIM/SUB"}));
    EXPECT_EQ(FsckProblems(image), "");
}

const std::vector<std::string> kCopying = {"copying... A.TXT - E:\\",
                                           "copying... IMG_0001.JPG - E:\\DCIM\\",
                                           "copying... C.TXT - E:\\DCIM\\SUB\\"};
const std::vector<std::string> kAllFiles = {"A.TXT", "DCIM/IMG_0001.JPG", "DCIM/SUB/C.TXT"};

// Takes the first list by value and extends that copy, so kCopying can be used again in each case.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Move expects seven texts: three copies, three deletions, then the empty one. Deletion starts
// after the last copy. An option value of 2 must behave like 0.
INSTANTIATE_TEST_SUITE_P(
    MoveOption, FileBackupStatus,
    testing::Values(StatusCase{"Copy", 0, Then(kCopying, {""}), kAllFiles},
                    StatusCase{"Move",
                               1,
                               Then(kCopying, {"deleteing... A.TXT", "deleteing... IMG_0001.JPG",
                                               "deleteing... C.TXT", ""}),
                               {}},
                    StatusCase{"MoveTwoIsNotMove", 2, Then(kCopying, {""}), kAllFiles}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The option is read once before copying; a change made meanwhile (the settings
// dialog stays usable) does not turn a copy into a move or back.
TEST(FileBackupStatus, MoveOptionChangedDuringTheCopyIsNotLookedAt) {
    struct Case {
        int32_t atStart, changedTo;
        bool deleted;
    };
    // The first round starts as a copy and is switched to move, so its files must stay; the second
    // starts as a move and is switched off, so they must still go.
    for (const Case& c : {Case{0, 1, false}, Case{1, 0, true}}) {
        SCOPED_TRACE(c.atStart);
        TempDir dir;
        testsupport::ScopedChdir cd(dir.path());
        const std::string image = dir / "card.img";
        testsupport::MakeFatImage(image, 1440, 12, 0x11112222, "CARD");
        BuildVolume(image, dir / "work", {{"A.TXT", 5, ""}, {"B.TXT", 6, ""}});
        testsupport::LinkDrive(dir.path(), 'E', image);

        ScopedRecorder scoped;
        // The hook runs on status changes, so the option flips while the backup is under way.
        scoped.recorder.onStatus = [&](testsupport::RecordingWindow& w) {
            w.options.moveAfterBackup = c.changedTo;
        };
        BackUp({.backupRoot = dir / "root", .moveAfterBackup = c.atStart});
        Extract(image, dir / "after");
        EXPECT_EQ(ListFiles(dir / "after").empty(), c.deleted);
        EXPECT_EQ(FsckProblems(image), "");
    }
}

}  // namespace
