// The file backup and move of a card that a file system has mounted (fusefat
// on a loop device): what is copied and deleted is what the mount shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>

#include "backup/filebackup_run.h"
#include "platform/drivefiles.h"
#include "platform/host/hostfs.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/fusemount.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumewindow.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::Quote;

namespace {

const std::vector<Entry> kCard = {
    {"DCIM", kFolder, ""},
    {"DCIM/100CANON", kFolder, ""},
    {"DCIM/100CANON/IMG_0001.JPG", 9000, ""},
    {"DCIM/100CANON/IMG_0002.JPG", 300000, ""},
    {"DCIM/EMPTY", kFolder, ""},
    {"MISC", kFolder, "+h"},
    {"MISC/HIDDEN.DAT", 300, "+h +s"},
    {"ZERO.BIN", 0, ""},
    {"長い名前のメモ.txt", 77, ""},
};

struct MountedCard {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string image = dir / "card.img";
    std::unique_ptr<testsupport::FuseMount> mount;

    MountedCard() {
        testsupport::MakeFatImage(image, 16384, 16, 0xCAFE0001, "CARD");
        BuildVolume(image, dir / "work", kCard);
        mount = std::make_unique<testsupport::FuseMount>(image, dir / "mnt");
        testsupport::LinkDrive(dir.path(), 'E', mount->device());
    }
    std::string Folder() const { return mount->folder(); }
    // The mounted tree as cp -a copies it, times kept.
    std::string View(const std::string& name) const {
        std::string out = dir / name;
        testsupport::RunChecked("cp -a " + Quote(Folder() + "/.") + " " + Quote(out));
        return out;
    }
    std::string CopyFolder() const {
        const std::string serial = dir / "root/CARD/CAFE-0001";
        return serial + "/" + OnlyEntry(serial) + "/E";
    }
};

class MountedFileBackup : public ::testing::TestWithParam<int32_t> {};

// Changes made through the mount after it was mounted are copied, and every
// copy has the time the mount shows (fusefat reads a FAT's month otherwise
// than the card's own entries say, so a copy from the raw device would differ).
TEST_P(MountedFileBackup, CopiesWhatTheMountShowsAndMovesThroughIt) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const bool move = GetParam() != 0;
    MountedCard card;
    const std::string folder = card.Folder() + "/DCIM/100CANON";
    fs::rename(folder + "/IMG_0002.JPG", folder + "/RENAMED.JPG");
    testsupport::WriteFile(folder + "/NEW.JPG", Pattern("new", 70000));
    const std::string view = card.View("view");
    // fusefat shows the label entry as an empty file: it is the card's label, not a file.
    ASSERT_TRUE(fs::remove(view + "/CARD"));

    ScopedRecorder scoped;
    BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = GetParam()});

    const std::string copy = card.CopyFolder();
    EXPECT_EQ(DiffTrees(view, copy), "");
    EXPECT_EQ(FileTimes(copy), FileTimes(view));
    EXPECT_EQ(ListFolders(copy), ListFolders(view));
    const ListCheck check = XxhsumCheckAll(card.dir / "root");
    EXPECT_EQ(check.lists, 1);
    EXPECT_EQ(check.status, 0) << check.output;
    if (move) {
        EXPECT_EQ(ListFiles(card.Folder()), std::vector<std::string>{"CARD"});
        EXPECT_EQ(ListFolders(card.Folder()), ListFolders(view)) << "the folders stay";
    } else {
        std::vector<std::string> files = ListFiles(view);
        files.insert(files.begin(), "CARD");
        EXPECT_EQ(ListFiles(card.Folder()), files);
    }
    EXPECT_TRUE(fs::exists(card.Folder() + "/CARD")) << "the label stays";
    card.mount->Unmount();
    EXPECT_EQ(FsckProblems(card.image), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, MountedFileBackup, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Move" : "Backup"; });

// A file system mounted on a folder of the card is none of the card's files:
// nothing of it is copied, and a move leaves it as it is.
TEST(MountedFileBackupInside, AnotherFileSystemMountedInsideIsLeftAlone) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    MountedCard card;
    const std::string inside = card.Folder() + "/DCIM/EMPTY";
    if (mount("zlvtest", inside.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    testsupport::WriteFile(inside + "/FOREIGN.TXT", "not on the card");

    ScopedRecorder scoped;
    BackUp({.backupRoot = card.dir / "root", .moveAfterBackup = 1});

    const std::string copy = card.CopyFolder();
    EXPECT_FALSE(fs::exists(copy + "/DCIM/EMPTY"));
    EXPECT_TRUE(fs::exists(copy + "/DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(testsupport::ReadFile(inside + "/FOREIGN.TXT"), "not on the card");
    umount(inside.c_str());
}

// A partitioned card: the drive is the disk, its volume the first partition,
// which the file system has mounted.
TEST(MountedFileBackupPartition, FirstPartitionIsMovedThroughItsMount) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    const std::string image = dir / "disk.img";
    testsupport::RunChecked("truncate -s 24M " + Quote(image));
    testsupport::WritePartitionTable(image, "label: dos\nstart=2048, size=40960, type=6\n");
    testsupport::RunChecked("mkfs.fat -F 16 --offset 2048 -n CARD -i CAFE0001 " + Quote(image) +
                            " 20480 >/dev/null");
    BuildVolume(image + "@@1M", dir / "work", kCard);
    testsupport::FuseMount mount(image, dir / "mnt", testsupport::FuseVolume::FirstPartition);
    testsupport::LinkDrive(dir.path(), 'E', mount.device());
    const std::string view = dir / "view";
    testsupport::RunChecked("cp -a " + Quote(mount.folder() + "/.") + " " + Quote(view));
    ASSERT_TRUE(fs::remove(view + "/CARD"));

    ScopedRecorder scoped;
    BackUp({.backupRoot = dir / "root", .moveAfterBackup = 1});

    const std::string serial = dir / "root/CARD/CAFE-0001";
    EXPECT_EQ(DiffTrees(view, serial + "/" + OnlyEntry(serial) + "/E"), "");
    EXPECT_EQ(ListFiles(mount.folder()), std::vector<std::string>{"CARD"});
    mount.Unmount();
    EXPECT_EQ(FsckProblems(mount.source()), "");
}

// The backup root in a folder of the card's mounted tree, reached through
// the loop device or through its image file: the walk does not enter it,
// whatever the refusal before it decided.
TEST(MountedFileBackupRoot, TheWalkKeepsOutOfTheRootsTree) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    MountedCard card;
    const std::string root = card.Folder() + "/DCIM/BACKUP";
    fs::create_directories(root + "/CARD");
    for (const bool imageFile : {false, true}) {
        SCOPED_TRACE(imageFile ? "the image file" : "the loop device");
        testsupport::LinkDrive(card.dir.path(), 'E', imageFile ? card.image : card.mount->device());
        FileBackupRun run(testsupport::CurrentDriveMap(), 'E', card.dir / "elsewhere/", false);
        ASSERT_TRUE(run.BeginCopy().ok());
        run.KeepOut(root);
        std::map<std::string, bool> keptOut;
        platform::FindData entry;
        platform::SearchHandle search = run.FindFirst("E:\\DCIM\\*", entry);
        for (bool more = bool(search); more; more = run.FindNext(search, entry)) {
            keptOut[entry.name] = run.KeptOut(entry);
        }
        search.reset();
        run.EndCopy();
        EXPECT_EQ(keptOut, (std::map<std::string, bool>{{".", false},
                                                        {"..", false},
                                                        {"100CANON", false},
                                                        {"BACKUP", true},
                                                        {"EMPTY", false}}));
    }
}

// Between the copy and the delete pass the mount may show a file under a new
// inode (FUSE renumbers what the kernel dropped from its caches): still the
// copied file, it is moved. A file changed on the card since its copy stays,
// counted with its reason.
TEST(MountedFileBackupPasses, AFileUnderANewInodeIsMovedAChangedOneKeptAndCounted) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    MountedCard card;
    const std::string dst = card.dir / "copy/";
    fs::create_directories(dst);
    FileBackupRun run(testsupport::CurrentDriveMap(), 'E', dst, true);
    ASSERT_TRUE(run.BeginCopy().ok());
    ASSERT_FALSE(CopyRoot(run, dst).empty());
    run.EndCopy();
    const std::string memo = card.Folder() + "/長い名前のメモ.txt";
    struct stat before {};
    ASSERT_EQ(stat(memo.c_str(), &before), 0);
    // What the kernel forgets under memory pressure, FUSE forgets with it.
    testsupport::RunChecked("echo 2 > /proc/sys/vm/drop_caches");
    struct stat after {};
    ASSERT_EQ(stat(memo.c_str(), &after), 0);
    ASSERT_NE(after.st_ino, before.st_ino) << "the mount kept the inode: nothing to show";
    ASSERT_EQ(after.st_mtime, before.st_mtime);
    testsupport::WriteFile(card.Folder() + "/ZERO.BIN", "changed");

    ASSERT_EQ(run.BeginDelete(), FileBackupRun::DeleteStart::Ready);
    platform::FindData entry;
    platform::SearchHandle search = run.FindFirst("E:\\*", entry);
    for (bool more = bool(search); more; more = run.FindNext(search, entry)) {
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            run.MayDelete("E:\\" + entry.name, entry)) {
            EXPECT_TRUE(run.Delete(search)) << entry.name;
        }
    }
    search.reset();
    run.EndDelete();
    EXPECT_FALSE(fs::exists(memo)) << "the same file under a new inode was kept";
    EXPECT_TRUE(fs::exists(card.Folder() + "/ZERO.BIN"));
    EXPECT_EQ(run.Outcome().Kept(KeptReason::ChangedOnCard), 1u);
    card.mount->Unmount();
    EXPECT_EQ(FsckProblems(card.image), "");
}

}  // namespace
