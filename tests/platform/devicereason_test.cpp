// The reasons a device failure is told with, from the device's own state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/block/deviceerror.h"
#include "platform/block/mountpoints.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace {

using platform::DeviceError;

// Gives each test a real loop device over a small FAT image, since the reasons are read from live
// kernel state. Where loop devices can't be had, the skip in SetUp keeps the test body from
// running.
class DeviceReason : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        testsupport::MakeFatImage(dir / "card.img", 2048, 12, 0x12345678, "CARD");
        loop = std::make_unique<testsupport::LoopDevice>(dir / "card.img");
        struct stat st {};
        ASSERT_EQ(stat(loop->path().c_str(), &st), 0);
        // st_rdev is the number of the device the node stands for; st_dev would name the
        // filesystem holding the node.
        device = st.st_rdev;
    }
    // Written as major:minor, the form of the third field of a mountinfo line.
    std::string Dev() const {
        return std::to_string(major(device)) + ":" + std::to_string(minor(device));
    }

    testsupport::TempDir dir;
    // Declared after dir so that it is destroyed first and the device lets go of the image before
    // the folder is removed.
    std::unique_ptr<testsupport::LoopDevice> loop;
    uint64_t device = 0;
};

TEST_F(DeviceReason, MountPointsAreFoundByDeviceNumberAndByAFuseMountsSource) {
    const std::string mountinfo = dir / "mountinfo";
    testsupport::WriteFile(mountinfo,
                           "22 28 0:21 / /proc rw - proc proc rw\n"
                           "40 28 " +
                               Dev() + " / /media/u/MY\\040CARD rw,nosuid - vfat " + loop->path() +
                               " rw\n"
                               "41 28 0:77 / /mnt/fuse rw - fuse.fusefat " +
                               loop->path() +
                               " rw\n"
                               "42 28 0:78 / /mnt/other rw - fuse.sshfs host:/x rw\n"
                               "43 28 7:250 / /mnt/elsewhere rw - vfat /dev/loop250 rw\n");
    EXPECT_EQ(platform::MountPointsOf(device, mountinfo),
              (std::vector<std::string>{"/media/u/MY CARD", "/mnt/fuse"}));
    EXPECT_TRUE(platform::MountPointsOf(0, mountinfo).empty());
}

TEST_F(DeviceReason, NamesHolderReadOnlyMediumAndGoneDevice) {
    // Not mounted anywhere: someone else holds it.
    EXPECT_EQ(platform::DescribeDeviceError(DeviceError::Busy, device),
              platform::DescribeDeviceError(DeviceError::Busy));
    EXPECT_EQ(platform::DescribeDeviceError(DeviceError::Access, device),
              platform::DescribeDeviceError(DeviceError::Access));
    // The same Access error now reads as ReadOnly, because the device itself is set read-only.
    testsupport::RunChecked("blockdev --setro " + loop->path());
    EXPECT_EQ(platform::DescribeDeviceError(DeviceError::Access, device),
              platform::DescribeDeviceError(DeviceError::ReadOnly));
    testsupport::RunChecked("blockdev --setrw " + loop->path());
    // The number stays in device after the detach, so the state can still be asked for.
    loop.reset();  // detached: the medium went
    EXPECT_EQ(platform::DescribeDeviceError(DeviceError::Io, device),
              platform::DescribeDeviceError(DeviceError::Gone));
    // Of no device at all, the plain reason.
    EXPECT_EQ(platform::DescribeDeviceError(DeviceError::Io, 0), "デバイスの入出力エラーです");
}

}  // namespace
