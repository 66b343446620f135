// The closing words of real backups: a card cut during the copy, a card that
// takes no writes, a read-only file, a drive gone before the deletes, a
// destination that refuses the backup. Nothing unfinished is called
// finished, every file a move keeps is counted under its reason, and nothing
// leaves the card without an equal copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "run/autobackup.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/recordingbackups.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// Has to stay at 4 or more: the card is cut at the fourth "copying... " status, and the copied and
// not copied counts in the box must add up to this number.
constexpr int kFiles = 10;
constexpr uint64_t kFileBytes = 100000;
// Big enough that a plain backup's helper writes it while it is read.
constexpr uint64_t kBigFileBytes = 400000;
// The restore in the CardCut test depends on this value: its dd call skips 2 blocks of 64k, which
// is exactly these 131072 bytes. Change one and the other must follow, or the restore would
// overwrite what the program left at the front of the card, or leave a gap behind it.
constexpr uint64_t kKeptBytes = uint64_t{128} * 1024;  // boot sector, FATs and root of the card

std::vector<Entry> Pictures(uint64_t fileBytes = kFileBytes) {
    std::vector<Entry> entries;
    entries.reserve(kFiles);
    for (int k = 0; k < kFiles; ++k) {
        entries.push_back({"F" + std::to_string(k) + ".BIN", static_cast<int64_t>(fileBytes), ""});
    }
    return entries;
}

// What the user was shown, boxes and balloons apart. All() puts every box before the balloons, so
// it serves searches and failure messages but doesn't tell which of the two kinds came first.
struct Shown {
    std::vector<std::string> boxes, balloons;
    std::string All() const {
        std::string all;
        for (const auto& text : boxes) all += "[box] " + text + "\n";
        for (const auto& text : balloons) all += "[balloon] " + text + "\n";
        return all;
    }
};

// The automatic run with the real backups of drive E (files only), for the
// card put in (linked as drive E) once the window is up.
Shown RunAutomatic(const Options& options, const std::string& card,
                   std::function<void(testsupport::RecordingWindow&)> onStatus = {},
                   int32_t doImage = 0) {
    // The hook is in place before the window exists, so no status of the run is missed.
    ScopedRecorder scoped;
    scoped.recorder.onStatus = std::move(onStatus);
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        // The link is made below the current directory, so a caller must already have changed into
        // its own temporary directory.
        testsupport::LinkDrive(fs::current_path(), 'E', card);
        ApplyOptions(window, options);
        window.checked['E' - 'A'] = true;
        window.options.doImage = doImage;
        window.options.doFile = 1;
        testsupport::RecordingBackups backups;
        AutoBackupRun(window, backups).DeviceChanged(0x8000);
    });
    return {scoped.recorder.Boxes(), scoped.recorder.Balloons()};
}

// The pattern needs one group around the digits. A text without a match gives UINT32_MAX, so a
// line missing from the box isn't taken for a count of zero.
uint32_t Count(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return UINT32_MAX;
    return static_cast<uint32_t>(std::stoul(m[1]));
}

// Looks through boxes and balloons alike, so the word for "finished" is found wherever it was
// shown.
bool SaysFinished(const Shown& shown) {
    return shown.All().find("終了しました") != std::string::npos;
}

// Every file gone from the card has an equal copy; the card checks clean.
void ExpectNothingUnverifiedDeleted(const std::string& image, const std::string& before,
                                    const std::string& copy, const std::string& work) {
    Extract(before, work + "/expected");
    Extract(image, work + "/after");
    for (const std::string& rel : ListFiles(work + "/expected")) {
        // A file still on the card needs no copy, so only its presence is checked here and not its
        // contents.
        if (fs::exists(fs::path(work) / "after" / rel)) continue;
        EXPECT_EQ(testsupport::ReadFile(fs::path(copy) / rel),
                  testsupport::ReadFile(fs::path(work) / "expected" / rel))
            << rel << " left the card without an equal copy";
    }
    EXPECT_EQ(FsckProblems(image), "");
}

// move goes into moveAfterBackup, and loopDevice chooses whether the backup reads the card through
// a loop device or straight from the image file. fileBytes comes last with a default, so only the
// big file cases name it.
struct CutCase {
    const char* name;
    int32_t move;
    bool loopDevice;
    uint64_t fileBytes = kFileBytes;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CardCut : public testing::TestWithParam<CutCase> {};

// The card loses all but its first sectors while the fourth file is copied,
// as a card pulled from its reader does.
TEST_P(CardCut, NeverSaysFinishedAndCountsWhatWasCopied) {
    const CutCase& c = GetParam();
    // Only the loop device cases are skipped where such devices can't be had; the image file cases
    // still run.
    if (c.loopDevice && !testsupport::LoopUnavailableReason().empty()) {
        GTEST_SKIP() << testsupport::LoopUnavailableReason();
    }
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 16384, 16, 0xCAFE0002, "CARD");
    BuildVolume(image, dir / "work", Pictures(c.fileBytes));
    // This snapshot is used twice: to put back the sectors that were cut off, and as the record of
    // what each file held.
    fs::copy_file(image, dir / "before.img");
    std::unique_ptr<testsupport::LoopDevice> loop;
    if (c.loopDevice) loop = std::make_unique<testsupport::LoopDevice>(image);

    int copying = 0;
    const Shown shown = RunAutomatic(
        {.backupRoot = dir / "root", .moveAfterBackup = c.move}, loop ? loop->path() : image,
        [&](testsupport::RecordingWindow& window) {
            // The order of the conditions matters: other statuses return before the counter is
            // touched. Statuses 1 to 3 return, the fourth goes on to cut the card, and from the
            // fifth on the count no longer equals 4, so the cut happens once.
            if (window.StatusText().rfind("copying... ", 0) != 0 || ++copying != 4) return;
            fs::resize_file(image, kKeptBytes);
            // Shrinking the backing file alone isn't enough: the loop device keeps its old size
            // until losetup -c reads it again, and flushbufs drops cached blocks that could still
            // answer reads from beyond the cut.
            if (loop) {
                testsupport::RunChecked("losetup -c " + Quote(loop->path()) +
                                        " && blockdev --flushbufs " + Quote(loop->path()));
            }
        });
    // The device is released before the image is written and read as a plain file below.
    loop.reset();
    // With fewer than four statuses the card was never cut, and the checks below would prove
    // nothing.
    ASSERT_GE(copying, 4) << shown.All();

    EXPECT_FALSE(SaysFinished(shown)) << shown.All();
    ASSERT_EQ(shown.boxes.size(), 1u) << shown.All();
    const std::string& box = shown.boxes[0];
    EXPECT_EQ(box.rfind("ドライブ 'E' のバックアップは完了していません", 0), 0u) << box;
    const uint32_t copied = Count(box, "コピーしたファイル: (\\d+) 個");
    const uint32_t notCopied = Count(box, "コピーできなかったファイル: (\\d+) 個");
    // The cut came with the fourth file, so the three before it must count as copied.
    EXPECT_GE(copied, 3u) << box;
    EXPECT_EQ(copied + notCopied, static_cast<uint32_t>(kFiles)) << box;
    // The byte total must be whole files only: with 3 copied of 100000 bytes each, the box has to
    // say 300000, with nothing added for a file that broke off midway.
    EXPECT_NE(box.find("(" + std::to_string(copied * c.fileBytes) + " バイト)"), std::string::npos)
        << box;
    const std::string serial = dir / "root/CARD/CAFE-0002";
    const std::string time = serial + "/" + OnlyEntry(serial);
    EXPECT_NE(box.find("\r\nバックアップ先: " + time), std::string::npos) << box;
    // The list holds what was copied, and the copies are as listed.
    const ListCheck check = XxhsumCheckAll(dir / "root");
    EXPECT_EQ(check.status, 0) << check.output;
    // A partly written file left in the folder would make this number larger than the count in the
    // box.
    EXPECT_EQ(ListFiles(time + "/E").size(), copied);

    // The card back whole, as far as the program left it.
    testsupport::RunChecked("dd if=" + Quote(dir / "before.img") + " of=" + Quote(image) +
                            " bs=64k skip=2 seek=2 conv=notrunc status=none");
    ExpectNothingUnverifiedDeleted(image, dir / "before.img", time + "/E", dir / "check");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CardCut,
    testing::Values(CutCase{"PlainImageFile", 0, false}, CutCase{"MoveImageFile", 1, false},
                    CutCase{"PlainLoopDevice", 0, true}, CutCase{"MoveLoopDevice", 1, true},
                    CutCase{"PlainImageFileBigFiles", 0, false, kBigFileBytes},
                    CutCase{"PlainLoopDeviceBigFiles", 0, true, kBigFileBytes}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case sets one of the three flags. firstLine is how the closing balloon must begin, and
// reasonLine is a complete line inside it, with the number of files kept.
struct KeepCase {
    const char* name;
    bool readOnlyCard;
    bool readOnlyFile;
    bool dropDriveBeforeDeletes;
    const char* firstLine;
    const char* reasonLine;
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveKeeps : public testing::TestWithParam<KeepCase> {};

TEST_P(MoveKeeps, EachReasonOnItsLineAndNothingUnverifiedDeleted) {
    const KeepCase& c = GetParam();
    if (c.readOnlyCard && !testsupport::LoopUnavailableReason().empty()) {
        GTEST_SKIP() << testsupport::LoopUnavailableReason();
    }
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0xCAFE0003, "CARD");
    std::vector<Entry> entries = {{"A.JPG", 3000, ""}};
    if (c.readOnlyFile) entries.push_back({"B.JPG", 500, "+r"});
    // C.JPG has to stay the last entry, because the hook below takes its status as the sign that
    // the last copy has begun.
    entries.push_back({"C.JPG", 4000, ""});
    BuildVolume(image, dir / "work", entries);
    fs::copy_file(image, dir / "before.img");
    std::unique_ptr<testsupport::LoopDevice> loop;
    if (c.readOnlyCard) loop = std::make_unique<testsupport::LoopDevice>(image, false, true);
    // The drive goes once the last file is being copied.
    const Shown shown = RunAutomatic(
        {.backupRoot = dir / "root", .moveAfterBackup = 1}, loop ? loop->path() : image,
        [&](testsupport::RecordingWindow& window) {
            if (!c.dropDriveBeforeDeletes || window.StatusText() != "copying... C.JPG - E:\\") {
                return;
            }
            // Only the drive's entry goes; the image stays in place for the checks at the end.
            fs::remove(dir / "drives/E:");
        });
    loop.reset();
    ASSERT_EQ(shown.boxes, std::vector<std::string>{}) << shown.All();
    // The second balloon is read next, so a different number has to stop the test here.
    ASSERT_EQ(shown.balloons.size(), 2u) << shown.All();
    const std::string& end = shown.balloons[1];
    EXPECT_EQ(end.rfind(c.firstLine, 0), 0u) << end;
    // The line breaks on both sides make sure the reason stands on a line of its own, with nothing
    // before or after it.
    EXPECT_NE(end.find("\r\n" + std::string(c.reasonLine) + "\r\n"), std::string::npos) << end;
    const std::string serial = dir / "root/CARD/CAFE-0003";
    const std::string time = serial + "/" + OnlyEntry(serial);
    EXPECT_NE(end.find("\r\nバックアップ先: " + time), std::string::npos) << end;
    ExpectNothingUnverifiedDeleted(image, dir / "before.img", time + "/E", dir / "check");
}

// The counts follow from the entries: A.JPG and C.JPG make 2 where the whole card is kept, and
// B.JPG is the 1 read-only file. Only that last case may open with the words for a finished
// backup.
INSTANTIATE_TEST_SUITE_P(
    Reasons, MoveKeeps,
    testing::Values(KeepCase{"WriteProtectedCard", true, false, false,
                             "ドライブ 'E' のファイルはすべてカードに残りました",
                             "カードが書き込み禁止のため 2 個をカードに残しました"},
                    KeepCase{"ReadOnlyFile", false, true, false,
                             "ドライブ 'E' のバックアップが終了しました",
                             "読み取り専用の 1 個はカードに残しました"},
                    KeepCase{"DriveGoneBeforeDeletes", false, false, true,
                             "ドライブ 'E' のファイルはすべてカードに残りました",
                             "削除のためにカードを開き直せず 2 個をカードに残しました"}),
    [](const auto& info) { return std::string(info.param.name); });

// A destination that takes no writes: the box names the folder and the
// system's reason, for the image backup as for the file backup.
class ReadOnlyDestination : public testing::TestWithParam<int32_t> {};

TEST_P(ReadOnlyDestination, BoxNamesTheFolderAndTheReason) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string root = dir / "root";
    fs::create_directories(root);
    // A read-only mount refuses writes even to root, which permission bits on the folder would not
    // do. Mounting needs rights of its own, hence the skip.
    if (testsupport::Run("mount -t tmpfs -o ro,size=1m zlvtest " + Quote(root)).status != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    }
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0xCAFE0004, "CARD");
    BuildVolume(image, dir / "work", {{"A.JPG", 3000, ""}});
    const Shown shown = RunAutomatic({.backupRoot = root}, image, {}, GetParam());
    // Unmounted before the checks, so the temporary directory can be removed whatever they find.
    testsupport::Run("umount " + Quote(root));
    const std::string folder = "バックアップ先のフォルダ " + root + "/CARD/CAFE-0004";
    const std::string reason = " を作れませんでした\r\nRead-only file system";
    // With the image backup on, its failure also cancels the file backup, so the folder and reason
    // follow two more lines. Comparing the whole list of boxes also shows that the cancelled file
    // backup adds no second box.
    const std::string expected = GetParam() != 0 ? "論理イメージバックアップに失敗しました。\r\n"
                                                   "ファイルバックアップはキャンセルされます\r\n" +
                                                       folder + reason
                                                 : folder + reason;
    EXPECT_EQ(shown.boxes, std::vector<std::string>{expected}) << shown.All();
    EXPECT_FALSE(SaysFinished(shown)) << shown.All();
}

// The parameter is passed on as doImage: 1 runs the image backup ahead of the files, 0 the files
// alone.
INSTANTIATE_TEST_SUITE_P(Backups, ReadOnlyDestination, testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Image" : "Files"; });

}  // namespace
