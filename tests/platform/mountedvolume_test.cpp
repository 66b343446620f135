// A volume that a file system has mounted: read after a sync through a shared
// open, never written under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/mount.h>

#include "platform/rawvolume.h"
#include "tests/support/fusemount.h"
#include "tests/support/testsupport.h"

namespace {

using platform::DeviceError;
using platform::VolumeAccess;

class MountedVolume : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        testsupport::MakeFatImage(dir / "card.img", 4096, 0, 0x1234ABCD, "MOUNTED");
        mount = std::make_unique<testsupport::FuseMount>(dir / "card.img", dir / "mnt");
        testsupport::LinkDrive(dir.path(), 'E', mount->device());
    }
    platform::DriveMap Map() const { return platform::DriveMap::In(dir.path()); }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::FuseMount> mount;
};

TEST_F(MountedVolume, WritesAreRefusedNamingTheMountPoint) {
    auto v = platform::RawVolume::Open(Map(), 'E', VolumeAccess::Write);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), DeviceError::Busy);
    EXPECT_EQ(Map().DescribeError('E', v.error()), dir / "mnt" + " にマウントされています");
    mount->Unmount();
    auto after = platform::RawVolume::Open(Map(), 'E', VolumeAccess::Write);
    EXPECT_TRUE(after.ok()) << platform::DescribeDeviceError(after.error());
}

TEST_F(MountedVolume, AReadSeesWhatWasWrittenThroughTheMount) {
    testsupport::WriteFile(dir / "mnt/NEW.TXT", "written through the mount\n");
    auto v = platform::RawVolume::Open(Map(), 'E', VolumeAccess::Read);
    ASSERT_TRUE(v.ok()) << platform::DescribeDeviceError(v.error());
    std::vector<char> bytes(v.value()->size());
    auto read = v.value()->ReadAt(0, bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value(), bytes.size());
    testsupport::WriteFile(dir / "read.img", std::string(bytes.begin(), bytes.end()));
    // What mtools finds in our read is the file the mount wrote.
    const testsupport::CommandResult found =
        testsupport::Run("mtype -i " + testsupport::Quote(dir / "read.img") + " ::/NEW.TXT");
    EXPECT_EQ(found.output, "written through the mount\n");
}

// Where its files can be changed instead: the mount of the volume itself.
TEST_F(MountedVolume, TheVolumeMountPointIsWhereItIsMounted) {
    EXPECT_EQ(Map().VolumeMountPoint('E'), dir / "mnt");
    mount->Unmount();
    EXPECT_EQ(Map().VolumeMountPoint('E'), "");
}

// A folder of the volume bound elsewhere shows only part of it: no place to
// back its files up from, though the device is still mounted.
TEST_F(MountedVolume, AFolderBoundElsewhereIsNoMountOfTheVolume) {
    const std::string bound = dir / "bound";
    std::filesystem::create_directories(dir / "mnt/SUB");
    std::filesystem::create_directories(bound);
    ASSERT_EQ(
        ::mount(std::string(dir / "mnt/SUB").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(umount(std::string(dir / "mnt").c_str()), 0);
    EXPECT_EQ(Map().VolumeMountPoint('E'), "");
    EXPECT_NE(Map().MountedReason('E'), "");
    umount(bound.c_str());
}

}  // namespace
