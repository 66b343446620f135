/*
 * Checks drive queries and raw opens against loop devices, which the kernel treats as real block
 * devices. The fixture skips where none can be had; otherwise its temporary folder becomes the
 * current one, each test links a loop device there as drive E, and the calls under test look the
 * drive up through CurrentDriveMap. Folder and device belong to one test and are set up anew for
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/volumequery.h"
#include "platform/rawvolume.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

using platform::DeviceError;
using platform::RawVolume;
using platform::VolumeAccess;
using testsupport::Quote;
using testsupport::RunChecked;

namespace {

class LoopVolume : public testing::Test {
  protected:
    void SetUp() override {
        std::string reason = testsupport::LoopUnavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }
    testsupport::TempDir dir;
    // Declared after dir because its initializer reads dir.path(). Members are destroyed in
    // reverse order, so this one goes before the folder does.
    testsupport::ScopedChdir here{dir.path()};
};

// The last part of the device path names its folder in sysfs: "/dev/loop3" leads to
// /sys/block/loop3/removable. A path without a slash is taken whole, since npos + 1 is 0.
std::string SysfsRemovable(const std::string& loop) {
    std::string name = loop.substr(loop.rfind('/') + 1);
    return testsupport::ReadFile("/sys/block/" + name + "/removable");
}

TEST_F(LoopVolume, BlockDeviceIsQueriedAndHeldExclusively) {
    std::string img = dir / "card.img";
    testsupport::MakeFatImage(img, 32ull * 1024, 16, 0x5EED0001, "LOOPCARD");
    testsupport::LoopDevice loop(img);
    testsupport::LinkDrive(dir.path(), 'E', loop.path());

    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_TRUE(found.ok()) << platform::DescribeDeviceError(found.error());
    EXPECT_EQ(found->fileSystem, "FAT");
    EXPECT_EQ(found->serial, 0x5EED0001u);
    EXPECT_EQ(found->label, "LOOPCARD");

    // On Linux O_EXCL without O_CREAT claims a block device for one holder. Even this read-only
    // claim must turn away a raw open for reading.
    int holder = open(loop.path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    auto whileHeld = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    // Given up before the assertions: a failed ASSERT returns at once and would leave the
    // descriptor open.
    close(holder);
    ASSERT_FALSE(whileHeld.ok());
    EXPECT_EQ(whileHeld.error(), DeviceError::Busy);

    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    ASSERT_TRUE(v.ok()) << platform::DescribeDeviceError(v.error());
    EXPECT_TRUE(v.value()->window().isBlockDevice);
    DISK_GEOMETRY g = v.value()->Geometry();
    EXPECT_EQ(g.BytesPerSector, 512u);
    EXPECT_EQ(g.MediaType, SysfsRemovable(loop.path()) == "1\n" ? RemovableMedia : FixedMedia);
    // v is still open and was opened for reading only, yet it must keep out a second reader and a
    // writer alike.
    for (VolumeAccess a : {VolumeAccess::Read, VolumeAccess::Write}) {
        auto second = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', a);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error(), DeviceError::Busy);
    }
    // A query does not need the volume to itself.
    EXPECT_TRUE(platform::QueryVolume(testsupport::CurrentDriveMap(), 'E').ok());
    EXPECT_TRUE(testsupport::ReadTracks(*v.value()) == testsupport::ReadFile(img));
}

TEST_F(LoopVolume, PartitionedDeviceUsesItsFirstPartition) {
    std::string img = dir / "disk.img";
    testsupport::MakeEmptyImage(img, 80ull * 1024 * 1024);
    testsupport::WritePartitionTable(img, "label: dos\nstart=2048, size=102400, type=c\n");
    // mkfs.fat takes its offset in sectors but its size in KiB: 102400 sectors of 512 bytes are
    // 52428800 bytes, or 51200 KiB, so the file system fills the partition exactly.
    RunChecked("mkfs.fat --offset 2048 -F 32 -i 0FACADE0 -n INSIDE " + Quote(img) +
               " 51200 >/dev/null");
    testsupport::LoopDevice loop(img, true);
    testsupport::LinkDrive(dir.path(), 'E', loop.path());
    auto w = testsupport::CurrentDriveMap().Resolve('E');
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w->offset, 2048u * 512);
    EXPECT_EQ(w->length, 102400u * 512);
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->fileSystem, "FAT32");
    EXPECT_EQ(found->serial, 0x0FACADE0u);
    EXPECT_EQ(found->label, "INSIDE");
    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(testsupport::ReadTracks(*v.value()) ==
                testsupport::DdRange(img, 2048ull * 512, 102400ull * 512));
}

TEST_F(LoopVolume, MountedVolumeRefusesTheRawDevice) {
    std::string img = dir / "card.img";
    testsupport::MakeFatImage(img, 16ull * 1024, 16, 0x00AA00BB, "MOUNTED");
    testsupport::LoopDevice loop(img);
    testsupport::LinkDrive(dir.path(), 'E', loop.path());
    std::string mnt = dir / "mnt";
    RunChecked("mkdir " + Quote(mnt));
    auto mounted = testsupport::Run("mount -t vfat " + Quote(loop.path()) + " " + Quote(mnt));
    if (mounted.status != 0) GTEST_SKIP() << "cannot mount vfat here: " << mounted.output;
    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    // Outcomes are kept in flags so that umount runs before any expectation is checked.
    bool refused = !v.ok() && v.error() == DeviceError::Busy;
    bool queried = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E').ok();
    // Putting an error in place of the result destroys a volume that did open, so it is gone
    // before umount.
    v = platform::DeviceError::Io;
    RunChecked("umount " + Quote(mnt));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(queried);
}

TEST_F(LoopVolume, DeviceWithoutMediumFailsQuietly) {
    const testsupport::FreeLoopDevice free;
    ASSERT_FALSE(free.path().empty());
    testsupport::LinkDrive(dir.path(), 'E', free.path());
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_FALSE(found.ok());
    EXPECT_TRUE(found.error() == DeviceError::NoMedium || found.error() == DeviceError::NoEntry)
        << platform::DescribeDeviceError(found.error());
    EXPECT_FALSE(RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read).ok());
}

}  // namespace
