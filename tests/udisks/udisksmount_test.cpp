// Mounting a card through udisks2 on a system bus of the test's own: what it
// mounted it unmounts, a mount someone else made stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/devices/mountpoints.h"
#include "platform/udisks/udisksmount.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/udisks/udisksservices.h"

namespace {

namespace fs = std::filesystem;

// A device can be mounted in several places at once, so every mount point is compared, and only an
// exact path counts.
bool Mounted(uint64_t device, const std::string& point) {
    for (const std::string& p : platform::MountPointsOf(device)) {
        if (p == point) return true;
    }
    return false;
}

struct MountCase {
    const char* name;
    bool mountedBefore;  // someone mounted the card before us
};

class UdisksMountTest : public ::testing::TestWithParam<MountCase> {};

// The guard from Ensure lives in an inner scope, so the test can compare the mounts while it
// exists with those after its destructor has run. The dir, services and loop locals are destroyed
// in reverse: the loop device goes while the services still run, and the folder with the image
// goes last.
TEST_P(UdisksMountTest, UnmountsOnlyWhatItMounted) {
    if (const std::string why = udiskstest::ServicesUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The semicolon drops modprobe's own status, so grep alone decides and a vfat built into the
    // kernel passes too.
    if (testsupport::Run("modprobe -q vfat; grep -qw vfat /proc/filesystems").status != 0) {
        GTEST_SKIP() << "the kernel cannot mount vfat here";
    }
    testsupport::TempDir dir;
    const std::string image = dir.path() + "/card.img";
    testsupport::MakeFatImage(image, 2048, 12, 0x10170007, "UMOUNT");
    const std::string photo = dir.path() + "/photo.jpg";
    testsupport::WriteFile(photo, std::string(5000, 'p') + "end");
    testsupport::MmdInto(image, "::/DCIM");
    testsupport::McopyInto(image, photo, "::/DCIM/IMG_0001.JPG");
    udiskstest::Services services;
    ASSERT_TRUE(services.up());
    testsupport::LoopDevice loop(image);
    // Waits until udevd has worked through the events of the new loop device, before udisks2 is
    // asked about it.
    testsupport::RunChecked("udevadm settle -t 10");
    struct stat st {};
    ASSERT_EQ(stat(loop.path().c_str(), &st), 0);
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    const uint64_t device = st.st_rdev;

    const std::string own = dir.path() + "/own";
    if (GetParam().mountedBefore) {
        fs::create_directory(own);
        // Mounted directly, without udisks2, so this mount is none that the guard made.
        testsupport::RunChecked("mount -t vfat " + testsupport::Quote(loop.path()) + " " +
                                testsupport::Quote(own));
    }
    // Kept outside the scope, because the path is still needed once the guard is gone.
    std::string point;
    {
        auto mount = platform::UdisksMount::Ensure(device);
        ASSERT_TRUE(mount.ok());
        point = (*mount)->Point();
        EXPECT_EQ((*mount)->Ours(), !GetParam().mountedBefore);
        if (GetParam().mountedBefore) {
            EXPECT_EQ(point, own);
        }
        ASSERT_TRUE(Mounted(device, point)) << point;
        // What the mount shows is what mtools reads from the image.
        const std::string copied = dir.path() + "/mcopied";
        testsupport::RunChecked("mcopy -n -i " + testsupport::Quote(image) +
                                " ::/DCIM/IMG_0001.JPG " + testsupport::Quote(copied));
        EXPECT_EQ(testsupport::ReadFile(point + "/DCIM/IMG_0001.JPG"),
                  testsupport::ReadFile(copied));
    }
    EXPECT_EQ(Mounted(device, point), GetParam().mountedBefore) << point;
    // The test's own mount has to end here, before fsck.fat reads the image and the folder is
    // deleted.
    if (GetParam().mountedBefore) testsupport::RunChecked("umount " + testsupport::Quote(own));
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(Cards, UdisksMountTest,
                         ::testing::Values(MountCase{"NobodyMountedIt", false},
                                           MountCase{"MountedBySomeoneElse", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
