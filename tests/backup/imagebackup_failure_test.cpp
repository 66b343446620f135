/*
 * Makes the image backup fail or stop and checks that it leaves no new image or temporary file and
 * tells the user what it should. A setUp function arranges each obstacle in a Scene; the
 * parameterised test then makes the card, runs the backup and checks result, status line, boxes
 * and folder. Two single tests call BackupImage directly, for a device held open and for a stop
 * request. Every case uses the same serial and label, on which the expected folder name rests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "backup/backupreport.h"
#include "backup/imagebackup.h"
#include "drives/workwindow.h"
#include "platform/rawvolume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/backup/imagebackup_fixture.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace fs = std::filesystem;
using namespace imagebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// ImageFolder and the last test spell this number out as 5EED-0001, so they must change together.
constexpr uint32_t kSerial = 0x5EED0001;
constexpr uint64_t kVolumeKiB = 16384;
// errno values are positive, so a negative number cannot clash with one.
constexpr int kReadFailed = -1;  // the device failed under the copy: a box of its own

// What a case builds around the card before the backup.
struct Scene {
    std::string backupRoot;
    std::function<void()> duringCopy;
    std::string skip;                            // why the case cannot run here
    // shared_ptr<void> lets one list own different types and still run the right destructor for
    // each.
    std::vector<std::shared_ptr<void>> holders;  // mounts and loop devices
    std::set<std::string> keptFiles;             // read-only images that must survive
    // When false, the test removes the drive link after setUp, so E has no device behind it.
    bool linked = true;
};

struct FailureCase {
    const char* name;
    std::function<void(const TempDir&, const std::string& volume, Scene&)> setUp;
    // errno whose text the one message box carries, 0 for no box, kReadFailed for
    // the box of a device that failed under the copy.
    int reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

std::string ImageFolder(const std::string& root) {
    return root + "/CARD/5EED-0001";
}

// This only records the reason, so a caller has to look at skip before it goes on to mount
// anything.
void NeedRoot(Scene& s, const char* what) {
    if (!testsupport::IsRoot()) s.skip = std::string(what) + " needs root";
}

void MountTmpfs(const TempDir& dir, Scene& s, const std::string& options) {
    auto mount = std::make_shared<ScopedTmpfs>(dir / "mnt", options);
    if (!mount->mounted()) s.skip = "tmpfs cannot be mounted here";
    // The Scene has to own the mount, or it would end with this function, before the backup runs.
    s.holders.push_back(mount);
    s.backupRoot = dir / "mnt/root";
}

void DeviceMissing(const TempDir& dir, const std::string&, Scene& s) {
    s.backupRoot = dir / "root";
    s.linked = false;
}

void FolderBlockedByFile(const TempDir& dir, const std::string&, Scene& s) {
    // A regular file in the path stops the creation of folders even for root, whom permission bits
    // would not hold back.
    testsupport::WriteFile(dir / "blocker", "a file where the folder should be");
    s.backupRoot = dir / "blocker/root";
}

void ReadOnlyFileSystem(const TempDir& dir, const std::string&, Scene& s) {
    NeedRoot(s, "mounting a read-only tmpfs");
    if (s.skip.empty()) MountTmpfs(dir, s, "ro,size=1m");
}

// Every name the backup may take in the next seconds is a read-only image already.
void ReadOnlyImageOfSameName(const TempDir& dir, const std::string&, Scene& s) {
    s.backupRoot = dir / "root";
    const std::string folder = ImageFolder(s.backupRoot);
    fs::create_directories(folder);
    // The names run from one step before now to 15 after, so the backup still meets a taken name
    // if preparing it takes a few seconds.
    for (int k = -1; k <= 15; ++k) {
        const std::string path = folder + "/" + ImageNameAt(k);
        testsupport::WriteFile(path, "old image");
        // Root can write in spite of mode 0444, so under root the old images survive only if the
        // backup itself leaves them alone. The test therefore compares their contents as well.
        chmod(path.c_str(), 0444);
        s.keptFiles.insert(ImageNameAt(k));
    }
}

void VolumeCutShortDuringCopy(const TempDir& dir, const std::string& volume, Scene& s) {
    s.backupRoot = dir / "root";
    s.duringCopy = [volume] {
        // The size is in KiB, so times 512 is half of it in bytes: 16384 * 512 = 8388608, or 8 MiB
        // of 16. The copy is well under way when it meets the end.
        ASSERT_EQ(truncate(volume.c_str(), kVolumeKiB * 512), 0) << std::strerror(errno);
    };
}

void LoopDeviceShrinksDuringCopy(const TempDir& dir, const std::string& volume, Scene& s) {
    s.skip = testsupport::LoopUnavailableReason();
    if (!s.skip.empty()) return;
    auto loop = std::make_shared<testsupport::LoopDevice>(volume);
    s.holders.push_back(loop);
    // The test has already linked E to the image file; from here on the drive is the loop device.
    testsupport::LinkDrive(dir.path(), 'E', loop->path());
    s.backupRoot = dir / "root";
    // The lambda runs after this function has returned, so it keeps its own copies of both paths.
    s.duringCopy = [volume, device = loop->path()] {
        ASSERT_EQ(truncate(volume.c_str(), kVolumeKiB * 512), 0) << std::strerror(errno);
        // The loop device keeps its old size until losetup -c makes it read the size of its file
        // again, so this must follow the truncate.
        ASSERT_EQ(testsupport::Run("losetup -c " + Quote(device)).status, 0);
    };
}

void DestinationFull(const TempDir& dir, const std::string&, Scene& s) {
    NeedRoot(s, "mounting a small tmpfs");
    // The 2 MiB file system can be mounted and the image begun, but it is far too small for the 16
    // MiB volume, so the failure comes during writing.
    if (s.skip.empty()) MountTmpfs(dir, s, "size=2m");
}

class ImageBackupFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ImageBackupFailure, FailsWithoutLeavingAnImage) {
    const FailureCase& c = GetParam();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, kVolumeKiB, 16, kSerial, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', volume);
    // Declared after dir, so mounts and loop devices are released before the temporary folder that
    // contains them is removed.
    Scene scene;
    c.setUp(dir, volume, scene);
    // GTEST_SKIP leaves only the function it stands in, so the setUp functions pass their reason
    // here through the Scene.
    if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;
    if (!scene.linked) fs::remove(dir / "drives/E:");

    filebackuptest::ScopedRecorder scoped;
    const std::vector<Outcome> runs =
        BackUpImage({.backupRoot = scene.backupRoot, .duringCopy = scene.duringCopy});
    ASSERT_EQ(runs.size(), 1u);
    const Outcome& o = runs[0];
    EXPECT_EQ(o.result, 0);
    // A hook that was set but never ran would mean that the backup failed earlier than the case
    // intends.
    EXPECT_EQ(o.duringCopyRan, static_cast<bool>(scene.duringCopy));
    EXPECT_EQ(o.states, 0u);
    EXPECT_EQ(o.position, 0);
    // A copy cut short after its file was begun is told, and the status line emptied.
    if (c.reason == 0) {
        // rfind with position 0 can match only at the start, so this is a test for a prefix. In
        // the cases without a box the status line still shows the copying text.
        EXPECT_EQ(o.status.rfind("Now Copying dive-E", 0), 0u) << o.status;
    } else {
        EXPECT_EQ(o.status, "");
    }
    EXPECT_EQ(scoped.recorder.Balloons(), std::vector<std::string>{});

    const std::string folder = ImageFolder(scene.backupRoot);
    std::set<std::string> left;
    for (const std::string& name : FilesIn(folder)) left.insert(name);
    // For cases that keep no files both sets are empty; otherwise an extra name and a lost one
    // both fail here.
    EXPECT_EQ(left, scene.keptFiles) << "no new image, no temporary file";
    for (const std::string& name : scene.keptFiles) {
        EXPECT_EQ(testsupport::ReadFile(fs::path(folder) / name), "old image");
        EXPECT_TRUE(IsReadOnlyFile(fs::path(folder) / name));
    }

    const std::vector<std::string> boxes = scoped.recorder.Boxes();
    if (c.reason == 0) {
        EXPECT_EQ(boxes, std::vector<std::string>{});
    } else if (c.reason == kReadFailed) {
        ASSERT_EQ(boxes.size(), 1u);
        // The byte offset varies with the track size, so only the text on either side of it is
        // compared.
        EXPECT_EQ(boxes[0].rfind("ドライブ 'E' を読み取れませんでした (", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(" バイト目)\r\n"), std::string::npos) << boxes[0];
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("イメージファイル " + folder + "/", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(".ZVK"), std::string::npos) << boxes[0];
        // The reason is compared as text from strerror, so the box has to carry the system's own
        // wording for that errno.
        EXPECT_NE(boxes[0].find(std::strerror(c.reason)), std::string::npos) << boxes[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBackupFailure,
    testing::Values(FailureCase{"DeviceMissing", DeviceMissing, 0},
                    FailureCase{"FolderBlockedByFile", FolderBlockedByFile, 0},
                    FailureCase{"ReadOnlyFileSystem", ReadOnlyFileSystem, 0},
                    FailureCase{"ReadOnlyImageOfSameName", ReadOnlyImageOfSameName, 0},
                    FailureCase{"VolumeCutShortDuringCopy", VolumeCutShortDuringCopy, kReadFailed},
                    FailureCase{"LoopDeviceShrinksDuringCopy", LoopDeviceShrinksDuringCopy,
                                kReadFailed},
                    FailureCase{"DestinationFull", DestinationFull, ENOSPC}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A device that another holder has open exclusively: the backup names the reason.
TEST(ImageBackupFailure, HeldDeviceGivesItsReason) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, 1440, 12, kSerial, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', volume);
    // The holder lives until the end of the test, so the device is still open when the backup asks
    // for it. Open takes the letter itself, while BackupImage takes the index 4.
    auto holder = platform::RawVolume::Open(testsupport::CurrentDriveMap(), 'E',
                                            platform::VolumeAccess::Read);
    ASSERT_TRUE(holder.ok());

    filebackuptest::ScopedRecorder scoped;
    testsupport::RecordingWindow window;
    window.options.backupRoot = dir / "root";
    BackupReport report;
    EXPECT_EQ(::BackupImage(window, 'E' - 'A', &report), 0);
    EXPECT_EQ(report.imageFailure, platform::DescribeDeviceError(platform::DeviceError::Busy));
    // The missing root shows that the device is opened before any folder is created.
    EXPECT_FALSE(fs::exists(dir / "root"));
}

// Asked to stop between tracks: no image, no temporary, no failure box.
TEST(ImageBackupFailure, StopBetweenTracksLeavesNothingAndSaysNothing) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, 16384, 16, kSerial, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', volume);

    filebackuptest::ScopedRecorder scoped;
    testsupport::RecordingWindow window;
    window.options.backupRoot = dir / "root";
    // The first progress text comes after the first track.
    scoped.recorder.onStatus = [&](testsupport::RecordingWindow& w) {
        // Only progress texts contain a percent sign, so the text that announces the copy does not
        // trigger the stop.
        if (w.status.find('%') != std::string::npos) w.stopRequested = true;
    };
    // ApplyOptions is not used here, so the recorder is tied to the window by hand; with a null
    // window onStatus would never be called.
    scoped.recorder.window = &window;
    BackupReport report;
    EXPECT_EQ(::BackupImage(window, 'E' - 'A', &report), 0);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(window.stopRequested) << "the copy never got past its first track";
    EXPECT_EQ(scoped.recorder.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(FilesIn(dir / "root/CARD/5EED-0001"), std::vector<std::string>{});
    // The folder is made before the copy starts and stays after a stop, unlike in the held-device
    // test, where not even the root appears.
    EXPECT_TRUE(fs::exists(dir / "root/CARD/5EED-0001"));
}

}  // namespace
