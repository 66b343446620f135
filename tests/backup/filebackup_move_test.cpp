#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "backup/backupreport.h"
#include "backup/filebackup.h"
#include "backup/filebackup_run.h"
#include "platform/copy/checksumlist.h"
#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// A card as a camera leaves it, with a read-only file among the pictures.
const std::vector<Entry> kCard = {
    {"DCIM", kFolder, ""},
    {"DCIM/100CANON", kFolder, ""},
    {"DCIM/100CANON/IMG_0001.JPG", 9000, ""},
    {"DCIM/100CANON/IMG_0002.JPG", 12000, ""},
    {"DCIM/100CANON/PROTECT.JPG", 5000, "+r"},
    {"DCIM/EMPTY", kFolder, ""},
    {"MISC", kFolder, "+h"},
    {"MISC/HIDDEN.DAT", 300, "+h +s"},
    {"ZERO.BIN", 0, ""},
    {"長い名前のメモ.txt", 77, ""},
};

struct Card {
    TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string image = dir / "card.img";
    std::string expected = dir / "expected";

    // extract: false for trees too deep for the host (mcopy -s cannot write them out).
    Card(int fatBits, uint64_t sizeKiB, const std::vector<Entry>& entries, bool extract = true) {
        testsupport::MakeFatImage(image, sizeKiB, fatBits, 0xCAFE0001, "CARD");
        BuildVolume(image, dir / "work", entries);
        testsupport::LinkDrive(dir.path(), 'E', image);
        if (extract) Extract(image, expected);
    }
    // What is left on the volume, extracted by mtools.
    std::string After() {
        std::string out = dir / "after";
        fs::remove_all(out);
        Extract(image, out);
        return out;
    }
};

std::string CopyFolder(const std::string& root) {
    const std::string serial = root + "/CARD/CAFE-0001";
    return serial + "/" + OnlyEntry(serial) + "/E";
}

TEST(FileBackupMove, MoveEmptiesFoldersKeepsReadOnlyFilesAndTheVolumeChecksClean) {
    for (int bits : {12, 16, 32}) {
        SCOPED_TRACE("FAT" + std::to_string(bits));
        Card card(bits, bits == 12 ? 1440 : bits == 16 ? 16384 : 34000, kCard);
        ScopedRecorder scoped;
        BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = 1});

        EXPECT_EQ(DiffTrees(card.expected, CopyFolder(card.dir / "root")), "");
        const ListCheck check = XxhsumCheckAll(card.dir / "root");
        EXPECT_EQ(check.lists, 1);
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string after = card.After();
        EXPECT_EQ(ListFolders(after), ListFolders(card.expected));
        EXPECT_EQ(ListFiles(after), std::vector<std::string>{"DCIM/100CANON/PROTECT.JPG"});
        EXPECT_EQ(FsckProblems(card.image), "");
    }
}

// Every file still on the volume is one whose copy is missing or different,
// and every file gone from it has an equal copy.
void ExpectNothingLost(Card& card, const std::string& copy) {
    const std::string after = card.After();
    for (const auto& rel : ListFiles(card.expected)) {
        const bool kept = fs::exists(fs::path(after) / rel);
        const bool copied = fs::exists(fs::path(copy) / rel) &&
                            testsupport::ReadFile(fs::path(copy) / rel) ==
                                testsupport::ReadFile(fs::path(card.expected) / rel);
        EXPECT_TRUE(kept || copied) << rel << " was deleted without a good copy";
        if (kept) {
            EXPECT_EQ(testsupport::ReadFile(fs::path(after) / rel),
                      testsupport::ReadFile(fs::path(card.expected) / rel));
        }
    }
    EXPECT_EQ(FsckProblems(card.image), "");
}

TEST(FileBackupMove, FileWhoseCopyCouldNotBeWrittenStaysOnTheVolume) {
    Card card(12, 1440, kCard);
    // The time folder is taken at run time: make the next seconds' copies of one file read-only.
    const std::string serial = card.dir / "root/CARD/CAFE-0001";
    const auto now = std::chrono::system_clock::now();
    for (int s = 0; s < 30; ++s) {
        const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d-%H%M%S", std::localtime(&t));
        const std::string folder = serial + "/" + name + "/E/DCIM/100CANON";
        fs::create_directories(folder);
        testsupport::WriteFile(folder + "/IMG_0001.JPG", "old copy");
        ASSERT_TRUE(platform::SetReadOnly(folder + "/IMG_0001.JPG", true).ok());
    }
    ScopedRecorder scoped;
    BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = 1});

    const std::string after = card.After();
    EXPECT_TRUE(fs::exists(after + "/DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_FALSE(fs::exists(after + "/DCIM/100CANON/IMG_0002.JPG"));
    EXPECT_EQ(testsupport::ReadFile(after + "/DCIM/100CANON/IMG_0001.JPG"),
              testsupport::ReadFile(card.expected + "/DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(FsckProblems(card.image), "");
}

TEST(FileBackupMove, TreeDeeperThanTheHostPathLimitKeepsWhatCouldNotBeCopied) {
    // 18 folders of 241-byte names: the host path outgrows its 4096-byte limit.
    std::vector<Entry> entries = {{"TOP.TXT", 100, ""}};
    std::string path;
    for (int level = 1; level <= 18; ++level) {
        path += (path.empty() ? "" : "/") + std::string(240, 'd') + std::to_string(level % 10);
        entries.push_back({path, kFolder, ""});
    }
    entries.push_back({path + "/deep.txt", 100, ""});
    Card card(12, 1440, entries, false);
    ScopedRecorder scoped;
    BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = 1});

    EXPECT_EQ(ListFiles(CopyFolder(card.dir / "root")), std::vector<std::string>{"TOP.TXT"});
    auto onVolume = [&](const std::string& p) {
        return testsupport::Run("mdir -i " + Quote(card.image) + " " + Quote("::/" + p)).status ==
               0;
    };
    EXPECT_FALSE(onVolume("TOP.TXT"));
    EXPECT_TRUE(onVolume(path + "/deep.txt")) << "a file that could not be copied was deleted";
    EXPECT_EQ(FsckProblems(card.image), "");
}

// A tmpfs mounted for the scope, as small as the test needs.
class SmallDisk {
  public:
    SmallDisk(const std::string& path, const std::string& size) : m_path(path) {
        fs::create_directories(path);
        m_mounted =
            testsupport::Run("mount -t tmpfs -o size=" + size + " tmpfs " + Quote(path)).status ==
            0;
    }
    ~SmallDisk() {
        if (m_mounted) testsupport::Run("umount " + Quote(m_path));
    }
    bool mounted() const { return m_mounted; }

  private:
    std::string m_path;
    bool m_mounted = false;
};

TEST(FileBackupMove, FilesThatDidNotFitOnAFullDestinationStayOnTheVolume) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::vector<Entry> entries = {{"DCIM", kFolder, ""}};
    for (int k = 0; k < 8; ++k) {
        entries.push_back({"DCIM/IMG_000" + std::to_string(k) + ".JPG", int64_t{300} * 1024, ""});
    }
    Card card(16, 16384, entries);
    SmallDisk disk(card.dir / "small", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "tmpfs could not be mounted here";

    ScopedRecorder scoped;
    BackUp({.backupRoot = card.dir / "small/root", .moveAfterBackup = 1});

    const std::string copy = CopyFolder(card.dir / "small/root");
    ExpectNothingLost(card, copy);
    const auto left = ListFiles(card.After());
    EXPECT_GE(left.size(), 5u) << "at most three 300 KiB copies fit in 1 MiB";
    EXPECT_LT(left.size(), 8u) << "the copies that fitted should have been moved";
    // The big copies are written side by side, so which of them ran out of
    // room is not fixed; none that did may be left under its name.
    for (const std::string& rel : ListFiles(copy)) {
        EXPECT_EQ(testsupport::ReadFile(fs::path(copy) / rel),
                  testsupport::ReadFile(fs::path(card.expected) / rel))
            << rel << " is named in the copy but not whole";
    }
}

}  // namespace

namespace {

// The card changes under a move (a camera still writing, a swapped card with
// the same names): only files that are exactly what was copied may go.
TEST(FileBackupMove, FilesAddedOrChangedAfterTheirCopyStayOnTheVolume) {
    Card card(12, 1440, {{"A.TXT", 500, ""}, {"B.TXT", 600, ""}});
    const std::string changedA = card.dir / "A.TXT";
    const std::string added = card.dir / "NEW.TXT";
    testsupport::WriteFile(changedA, Pattern("changed", 900));
    testsupport::WriteFile(added, Pattern("new", 100));

    ScopedRecorder scoped;
    scoped.recorder.onStatus = [&](testsupport::RecordingWindow&) {
        if (scoped.recorder.Statuses().back() != "copying... B.TXT - E:\\") return;
        testsupport::McopyInto(card.image, changedA, "::/A.TXT");
        testsupport::McopyInto(card.image, added, "::/NEW.TXT");
    };
    BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = 1});

    const std::string after = card.After();
    EXPECT_EQ(ListFiles(after), (std::vector<std::string>{"A.TXT", "NEW.TXT"}));
    EXPECT_EQ(testsupport::ReadFile(after + "/A.TXT"), testsupport::ReadFile(changedA));
    EXPECT_EQ(ListFiles(CopyFolder(card.dir / "root")),
              (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(FsckProblems(card.image), "");
}

// Past a few batches of copies, each copy is read back while the next files
// are copied: the copies changed on the disk after they were put in place,
// before their read-back, keep their files on the card; every other file goes.
TEST(FileBackupMove, CopiesChangedBeforeTheirReadBackKeepTheirFiles) {
    // Enough full batches that the walk waits for the first one's names.
    constexpr int kFiles =
        static_cast<int>((platform::CopyBatch::kMaxSettling + 1) * platform::CopyBatch::kMaxHeld) +
        128;
    std::vector<Entry> entries = {{"DCIM", kFolder, ""}};
    auto name = [](int k) {
        char n[16];
        std::snprintf(n, sizeof n, "F%04d.JPG", k);
        return std::string(n);
    };
    for (int k = 0; k < kFiles; ++k) {
        // Some past the head a read-back takes in one piece.
        const int64_t size = k % 50 == 7 ? 70 * 1024 + k : 100 + k % 300;
        entries.push_back({"DCIM/" + name(k), size, ""});
    }
    Card card(16, 16384, entries);
    const std::string root = card.dir / "root";
    // As soon as copies of the first batch are in place, those that the
    // read-back cannot have reached yet (a few are handed over for each copy
    // made after their batch's names) are changed, at their size.
    std::vector<std::string> changed;
    ScopedRecorder scoped;
    scoped.recorder.onStatus = [&](testsupport::RecordingWindow&) {
        if (!changed.empty()) return;
        const std::string folder = CopyFolder(root) + "/DCIM/";
        for (int k = 100; k < 200; ++k) {
            if (!fs::exists(folder + name(k))) return;
        }
        for (int k = 100; k < 200; ++k) {
            const std::string copy = folder + name(k);
            std::string bytes = testsupport::ReadFile(copy);
            bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
            testsupport::WriteFile(copy, bytes);
            changed.push_back("DCIM/" + name(k));
        }
    };
    BackUp({.backupRoot = root, .moveAfterBackup = 1});

    ASSERT_EQ(changed.size(), 100u) << "the first batch was not in place before the walk's end";
    EXPECT_EQ(ListFiles(card.After()), changed);
    ExpectNothingLost(card, CopyFolder(root));
}

// A move remembers a bounded number of copies: a file copied beyond the
// limit is still copied, but it is not deleted.
TEST(FileBackupMove, FilesBeyondTheRecordLimitStayOnTheVolume) {
    Card card(12, 1440, {{"A.TXT", 100, ""}, {"B.TXT", 200, ""}, {"C.TXT", 300, ""}});
    const std::string dst = card.dir / "copy/";
    fs::create_directories(dst);
    FileBackupRun run(testsupport::CurrentDriveMap(), 'E', dst, true, 2);
    ASSERT_TRUE(run.BeginCopy().ok());
    const std::vector<std::pair<std::string, platform::FindData>> files = CopyRoot(run, dst);
    run.EndCopy();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(DiffTrees(card.expected, dst), "");

    run.BeginDelete();
    EXPECT_TRUE(run.MayDelete(files[0].first, files[0].second));
    EXPECT_TRUE(run.MayDelete(files[1].first, files[1].second));
    EXPECT_FALSE(run.MayDelete(files[2].first, files[2].second)) << files[2].first;
    EXPECT_EQ(run.BeyondRecords(), 1u) << "the file kept on the card is counted for the user";
    run.EndDelete();
}

// A stop asked for while a big copy is read back ends that read inside the
// file: the file stays on the card, and the stop is no differing copy.
TEST(FileBackupMove, AStopInsideTheReadBackOfABigCopyKeepsIt) {
    constexpr uint64_t kBig = uint64_t{12} << 20;
    Card card(16, 20480, {{"A.TXT", 100, ""}, {"BIG.BIN", kBig, ""}});
    const std::string dst = card.dir / "copy/";
    fs::create_directories(dst);
    bool stopNow = false;
    int asked = 0;
    FileBackupRun run(testsupport::CurrentDriveMap(), 'E', dst, true);
    ASSERT_TRUE(run.BeginCopy([&] {
                       ++asked;
                       return stopNow;
                   })
                    .ok());
    const std::vector<std::pair<std::string, platform::FindData>> files = CopyRoot(run, dst);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[1].second.size, kBig);
    stopNow = true;
    const int askedBefore = asked;
    run.EndCopy();
    EXPECT_EQ(DiffTrees(card.expected, dst), "") << "the copies are whole";

    ASSERT_EQ(run.BeginDelete(), FileBackupRun::DeleteStart::Ready);
    EXPECT_FALSE(run.MayDelete(files[1].first, files[1].second));
    EXPECT_GT(asked, askedBefore) << "the read-back never asked whether to stop";
    EXPECT_EQ(run.Outcome().Kept(KeptReason::ReadBackDiffers), 0u);
    run.EndDelete();
    EXPECT_EQ(ListFiles(card.After()), (std::vector<std::string>{"A.TXT", "BIG.BIN"}));
}

// A move's small copies are made by helper threads while the walk reads on;
// what the user is told still follows the walk. Copies whose name is taken
// (by a folder, by a read-only file) fail where they are made, some on a
// helper, one on the walk's thread: each of those files stays on the card
// counted as not copied, the first failure is the one reported, and the
// checksum list follows the walk. A stop, in the first batch or the second,
// ends the copy at once: nothing leaves the card and every copy made is whole.
struct HelperCase {
    const char* name;
    std::set<int> folderAt, readOnlyAt;  // copies whose name is taken, and by what
    int stopAt;                          // the file at whose status a stop is asked; -1: none
};

void PrintTo(const HelperCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveHelpers : public testing::TestWithParam<HelperCase> {};

TEST_P(MoveHelpers, FailedCopiesStayCountedInOrderAndAStopDeletesNothing) {
    const HelperCase& c = GetParam();
    constexpr int kFiles = static_cast<int>(platform::CopyBatch::kMaxHeld) + 60;
    auto name = [](int k) {
        char n[16];
        std::snprintf(n, sizeof n, "F%04d.JPG", k);
        return std::string(n);
    };
    std::vector<Entry> entries = {{"DCIM", kFolder, ""}};
    for (int k = 0; k < kFiles; ++k) {
        // Every sixtieth past the size a helper takes whole: written by one as it is read.
        const int64_t size = k % 60 == 13 ? 300 * 1024 + k : 100 + (k * 37) % 4000;
        entries.push_back({"DCIM/" + name(k), size, ""});
    }
    Card card(16, 16384, entries);
    const std::string before = testsupport::ReadFile(card.image);
    const std::string root = card.dir / "root";
    ScopedRecorder scoped;
    BackupReport report;
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        ApplyOptions(window, {.backupRoot = root, .moveAfterBackup = 1});
        scoped.recorder.onStatus = [&](testsupport::RecordingWindow& w) {
            for (int k = 0; k < kFiles; ++k) {
                if (w.status != "copying... " + name(k) + " - E:\\DCIM\\") continue;
                const std::string copy = CopyFolder(root) + "/DCIM/" + name(k);
                if (c.folderAt.count(k) != 0) {
                    fs::create_directory(copy);
                    testsupport::WriteFile(copy + "/inside", "kept");
                }
                if (c.readOnlyAt.count(k) != 0) {
                    testsupport::WriteFile(copy, "old");
                    ASSERT_TRUE(platform::SetReadOnly(copy, true).ok());
                }
                if (k == c.stopAt) w.stopRequested = true;
            }
        };
        FileBackup(window, &report).BackupFiles('E' - 'A');
    });

    // The walk ends right after the file whose status asked for the stop.
    const int last = c.stopAt < 0 ? kFiles - 1 : c.stopAt;
    std::vector<std::string> copied, kept;
    for (int k = 0; k <= last; ++k) {
        const bool failed = c.folderAt.count(k) != 0 || c.readOnlyAt.count(k) != 0;
        (failed ? kept : copied).push_back("DCIM/" + name(k));
    }
    const std::string copy = CopyFolder(root);
    EXPECT_EQ(report.stopped, c.stopAt >= 0);
    EXPECT_EQ(report.filesCopied, copied.size());
    EXPECT_EQ(report.filesNotCopied, kept.size());
    EXPECT_EQ(report.Kept(KeptReason::NotCopied), kept.size());
    const std::string firstFailure =
        c.folderAt.empty() ? "" : "バックアップ先 " + copy + "/ に書き込めませんでした";
    EXPECT_EQ(report.copyFailure, firstFailure);

    // The list names every copy, in the walk's order, and xxhsum finds each as listed.
    const ListCheck check = XxhsumCheckAll(root);
    EXPECT_EQ(check.status, 0) << check.output;
    std::vector<std::string> listed;
    std::istringstream list(
        testsupport::ReadFile(copy + std::string(platform::kChecksumListEnding)));
    for (std::string line; std::getline(list, line);) {
        listed.push_back(line.substr(line.find("  E/") + 4));
    }
    EXPECT_EQ(listed, copied);
    for (const std::string& rel : copied) {
        EXPECT_EQ(testsupport::ReadFile(fs::path(copy) / rel),
                  testsupport::ReadFile(fs::path(card.expected) / rel))
            << rel;
    }
    for (const std::string& made : testsupport::NamesIn(copy + "/DCIM")) {
        EXPECT_EQ(made.rfind(platform::kTemporaryPrefix, 0), std::string::npos) << made;
    }

    if (c.stopAt >= 0) {
        EXPECT_TRUE(testsupport::ReadFile(card.image) == before) << "nothing may leave the card";
        EXPECT_EQ(report.filesMoved, 0u);
    } else {
        EXPECT_EQ(report.filesMoved, copied.size());
        EXPECT_EQ(ListFiles(card.After()), kept);
        ExpectNothingLost(card, copy);
    }
    EXPECT_EQ(FsckProblems(card.image), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveHelpers,
    testing::Values(HelperCase{"TakenNames", {40, 200}, {73, 270, 301}, -1},
                    HelperCase{"StopInTheFirstBatch", {}, {}, 100},
                    HelperCase{"TakenNamesThenAStopInTheSecondBatch", {40}, {73, 270}, 280}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
