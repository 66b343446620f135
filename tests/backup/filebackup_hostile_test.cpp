// Crafted cards: damage no tool makes on purpose, written into the directory
// entries of an mkfs.fat image, against the file backup and the move.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backupreport.h"
#include "backup/filebackup.h"
#include "drives/workwindow.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/rawfat.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::Quote;
using testsupport::RawFat;
using testsupport::TempDir;

namespace {

constexpr uint32_t kSerial = 0xCAFE0001;

struct Crafted {
    TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string image = dir / "card.img";
    std::string root = dir / "root";

    Crafted(int fatBits, uint64_t sizeKiB, const std::vector<Entry>& entries,
            uint32_t serial = kSerial) {
        testsupport::MakeFatImage(image, sizeKiB, fatBits, serial, "CARD");
        BuildVolume(image, dir / "work", entries);
        testsupport::LinkDrive(dir.path(), 'E', image);
    }
    // The file backup of E:, with what it reported.
    BackupReport BackUp(int32_t move) const {
        BackupReport report;
        RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
            ApplyOptions(window, {.backupRoot = root, .moveAfterBackup = move});
            FileBackup(window, &report).BackupFiles('E' - 'A');
        });
        return report;
    }
    std::string CopyFolder() const {
        const std::string serial = root + "/CARD/CAFE-0001";
        return serial + "/" + OnlyEntry(serial) + "/E";
    }
    // One file of the card as mtools reads it.
    std::string OnCard(const std::string& path) const {
        const std::string out = dir / "read.bin";
        fs::remove(out);
        testsupport::Run("mcopy -n -i " + Quote(image) + " " + Quote("::/" + path) + " " +
                         Quote(out));
        return fs::exists(out) ? testsupport::ReadFile(out) : "";
    }
};

// fsck.fat -n's findings without its closing count of files, which a move changes.
std::string FsckFindings(const std::string& image) {
    std::string out = FsckProblems(image);
    const size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
    return last == std::string::npos ? out : out.substr(0, last);
}

uint64_t BytesBelow(const std::string& dir) {
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) total += e.file_size();
    }
    return total;
}

// Two short entries of one folder with one name, the same size and time: the
// second is neither copied over the first nor deleted by the first's record.
class SameName : public ::testing::TestWithParam<int32_t> {};

TEST_P(SameName, NothingIsLostAndTheUserIsTold) {
    Crafted card(16, 16384, {{"A.TXT", 3000, ""}, {"B.TXT", 3000, ""}});
    const std::string first = card.OnCard("A.TXT");
    const std::string second = card.OnCard("B.TXT");
    ASSERT_NE(first, second);
    RawFat raw(card.image);
    raw.SetName(raw.Find(0, "B.TXT"), "A.TXT");
    const std::string fsckBefore = FsckProblems(card.image);

    const BackupReport report = card.BackUp(GetParam());

    EXPECT_EQ(report.sameName, 1u);
    EXPECT_EQ(ListFiles(card.CopyFolder()), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(testsupport::ReadFile(card.CopyFolder() + "/A.TXT"), first);
    // The second file's bytes are still on the card: mtools finds the first
    // entry of that name that is left.
    EXPECT_EQ(card.OnCard("A.TXT"), GetParam() == 1 ? second : first);
    EXPECT_EQ(report.filesMoved, GetParam() == 1 ? 1u : 0u);
    // A move took the first of the two away, which leaves a card fsck finds sound.
    EXPECT_EQ(FsckProblems(card.image), GetParam() == 1 ? "" : fsckBefore);
}

INSTANTIATE_TEST_SUITE_P(Modes, SameName, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Move" : "Plain"; });

// Folders that are not a tree: at every level two entries lead to one
// folder. Each folder is walked once, so the file below is copied once and
// the next card is backed up after it.
TEST(FileBackupHostile, FolderGraphThatIsNotATreeIsWalkedOnce) {
    constexpr int kDepth = 14;
    std::vector<Entry> entries;
    std::string path;
    for (int k = 0; k < kDepth; ++k) {
        entries.push_back({path + "Y", kFolder, ""});
        path += "X";
        entries.push_back({path, kFolder, ""});
        path += "/";
    }
    entries.push_back({path + "F.BIN", 2000, ""});
    Crafted card(16, 16384, entries);
    RawFat raw(card.image);
    uint32_t folder = 0;
    for (int k = 0; k < kDepth; ++k) {
        const uint32_t x = raw.FirstCluster(raw.Find(folder, "X"));
        raw.SetFirstCluster(raw.Find(folder, "Y"), x);
        folder = x;
    }
    const std::string fsckBefore = FsckFindings(card.image);

    card.BackUp(1);

    const std::vector<std::string> files = ListFiles(card.CopyFolder());
    ASSERT_EQ(files.size(), 1u) << "first: " << files.front();
    EXPECT_EQ(fs::path(files[0]).filename(), "F.BIN");
    EXPECT_EQ(testsupport::Run("mdir -/ -b -i " + Quote(card.image)).output.find("F.BIN"),
              std::string::npos)
        << "moved: its copy reads back equal";
    EXPECT_EQ(FsckFindings(card.image), fsckBefore);
    // The next card.
    const std::string next = card.dir / "next.img";
    testsupport::MakeFatImage(next, 1440, 12, 0x12345678, "NEXT");
    BuildVolume(next, card.dir / "work2", {{"N.TXT", 10, ""}});
    testsupport::LinkDrive(card.dir.path(), 'E', next);
    card.BackUp(0);
    EXPECT_TRUE(fs::exists(card.root + "/NEXT/1234-5678"));
}

// Entries cross-linked to one chain: its clusters are copied once, the bytes
// written stay below the volume's size, and in a move none of them leaves
// the card (deleting one would free the clusters of the others).
class SharedChain : public ::testing::TestWithParam<int32_t> {};

TEST_P(SharedChain, IsCopiedOnceAndNeverDeleted) {
    constexpr int kClaimants = 300;
    std::vector<Entry> entries = {{"F000.BIN", 65536, ""}};
    for (int k = 1; k < kClaimants; ++k) {
        entries.push_back({"F" + std::to_string(k) + ".BIN", 0, ""});
    }
    Crafted card(16, 16384, entries);
    const std::string data = card.OnCard("F000.BIN");
    RawFat raw(card.image);
    const uint32_t chain = raw.FirstCluster(raw.Find(0, "F000.BIN"));
    for (int k = 1; k < kClaimants; ++k) {
        const uint64_t e = raw.Find(0, "F" + std::to_string(k) + ".BIN");
        raw.SetFirstCluster(e, chain);
        raw.SetSize(e, 65536);
    }
    const std::string fsckBefore = FsckProblems(card.image);
    const std::string before = testsupport::ReadFile(card.image);

    const BackupReport report = card.BackUp(GetParam());

    EXPECT_LE(BytesBelow(card.root), raw.VolumeBytes());
    EXPECT_EQ(testsupport::ReadFile(card.CopyFolder() + "/F000.BIN"), data);
    EXPECT_EQ(report.sharedData, GetParam() == 1 ? kClaimants : kClaimants - 1);
    EXPECT_EQ(report.filesMoved, 0u);
    EXPECT_TRUE(testsupport::ReadFile(card.image) == before) << "nothing may leave the card";
    EXPECT_EQ(FsckProblems(card.image), fsckBefore);
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedChain, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Move" : "Plain"; });

// Another card (same names, sizes and times, another serial) put behind the
// drive entry while the copy pass runs: nothing of it is deleted.
TEST(FileBackupHostile, CardSwappedBetweenThePassesKeepsItsFiles) {
    const std::vector<Entry> entries = {{"A.TXT", 1000, ""}, {"B.TXT", 2000, ""}};
    Crafted card(12, 1440, entries);
    const std::string other = card.dir / "other.img";
    testsupport::MakeFatImage(other, 1440, 12, 0x0BAD0002, "CARD");
    BuildVolume(other, card.dir / "work", entries);
    const std::string otherBefore = testsupport::ReadFile(other);

    ScopedRecorder scoped;
    scoped.recorder.onStatus = [&](testsupport::RecordingWindow&) {
        if (scoped.recorder.Statuses().back() == "copying... B.TXT - E:\\") {
            testsupport::LinkDrive(card.dir.path(), 'E', other);
        }
    };
    const BackupReport report = card.BackUp(1);

    EXPECT_TRUE(report.cardChanged);
    EXPECT_EQ(report.filesMoved, 0u);
    EXPECT_TRUE(testsupport::ReadFile(other) == otherBefore) << "nothing of it may be deleted";
    EXPECT_EQ(FsckProblems(other), "");
    EXPECT_EQ(ListFiles(card.CopyFolder()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// A link planted below the backup root (where the label folder goes) is not
// followed: nothing is written where it leads.
TEST(FileBackupHostile, LinkPlantedBelowTheRootIsNotFollowed) {
    Crafted card(12, 1440, {{"A.TXT", 1000, ""}});
    const std::string elsewhere = card.dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(card.root);
    fs::create_directory_symlink(elsewhere, card.root + "/CARD");
    ScopedRecorder scoped;
    const BackupReport report = card.BackUp(1);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(report.filesDone && report.filesMoved > 0);
    EXPECT_EQ(card.OnCard("A.TXT").size(), 1000u) << "nothing copied, nothing deleted";
}

// The root itself may be a link the user made.
TEST(FileBackupHostile, RootThatIsALinkIsUsed) {
    Crafted card(12, 1440, {{"A.TXT", 1000, ""}});
    const std::string real = card.dir / "real";
    fs::create_directories(real);
    fs::create_directory_symlink(real, card.root);
    card.BackUp(0);
    EXPECT_EQ(ListFiles(card.CopyFolder()), std::vector<std::string>{"A.TXT"});
}

// What a cut-off run left (a temporary of ours) goes when the next backup
// writes into that folder; links and other names stay.
TEST(FileBackupHostile, StaleTemporariesInTheVolumeFolderAreRemoved) {
    Crafted card(12, 1440, {{"A.TXT", 1000, ""}});
    const std::string volume = card.root + "/CARD/CAFE-0001";
    fs::create_directories(volume);
    testsupport::WriteFile(volume + "/.zlvpart-AbC123", std::string(4096, 'x'));
    fs::last_write_time(volume + "/.zlvpart-AbC123",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    // One being written by a backup under way (touched just now) stays.
    testsupport::WriteFile(volume + "/.zlvpart-Busy00", "still writing");
    testsupport::WriteFile(volume + "/keep.txt", "mine");
    const std::string target = card.dir / "target";
    testsupport::WriteFile(target, "not ours");
    fs::create_symlink(target, volume + "/.zlvpart-link");
    card.BackUp(0);
    EXPECT_FALSE(fs::exists(volume + "/.zlvpart-AbC123"));
    EXPECT_TRUE(fs::exists(volume + "/.zlvpart-Busy00"));
    EXPECT_TRUE(fs::exists(volume + "/keep.txt"));
    EXPECT_TRUE(fs::is_symlink(volume + "/.zlvpart-link"));
    EXPECT_EQ(testsupport::ReadFile(target), "not ours");
}

// A label with a newline, and a short name with a control character: the
// label folder maps it, the file stays on the card and is counted.
TEST(FileBackupHostile, ControlCharactersNeverReachAName) {
    Crafted card(12, 1440, {{"A.TXT", 100, ""}, {"B.TXT", 200, ""}});
    RawFat raw(card.image);
    raw.SetLabel("TWO\nLINES");
    raw.SetName(raw.Find(0, "B.TXT"), "B\x01.TXT");

    const BackupReport report = card.BackUp(1);

    ASSERT_TRUE(fs::exists(card.root));
    EXPECT_EQ(testsupport::NamesIn(card.root), std::vector<std::string>{"TWO_LINES"});
    EXPECT_EQ(report.unsafeName, 1u);
    EXPECT_EQ(report.filesMoved, 1u);
    EXPECT_NE(testsupport::Run("mdir -i " + Quote(card.image)).output.find("200"),
              std::string::npos)
        << "the file with the unsafe name stays";
}

// Asked to stop while a move copies: it ends at the next file, the copies made
// are published, nothing is deleted, and nothing claims it finished.
TEST(FileBackupHostile, StopAskedForDuringAMoveDeletesNothing) {
    Crafted card(12, 1440, {{"A.TXT", 1000, ""}, {"B.TXT", 2000, ""}, {"C.TXT", 3000, ""}});
    const std::string before = testsupport::ReadFile(card.image);
    ScopedRecorder scoped;
    BackupReport report;
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        ApplyOptions(window, {.backupRoot = card.root, .moveAfterBackup = 1});
        scoped.recorder.onStatus = [&](testsupport::RecordingWindow& w) {
            if (w.status == "copying... B.TXT - E:\\") w.stopRequested = true;
        };
        FileBackup(window, &report).BackupFiles('E' - 'A');
    });
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.filesDone);
    EXPECT_TRUE(testsupport::ReadFile(card.image) == before) << "nothing may leave the card";
    EXPECT_EQ(ListFiles(card.CopyFolder()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    for (const auto& e : fs::recursive_directory_iterator(card.root)) {
        EXPECT_NE(e.path().filename().string().rfind(".zlvpart-", 0), 0u) << e.path();
    }
}

}  // namespace
