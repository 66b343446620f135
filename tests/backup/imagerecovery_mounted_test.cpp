// The recovery of a card that a file system has mounted (fusefat on a loop
// device): the raw device is never written under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backup/recoverytexts.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/support/fusemount.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace recoverytest;
using testsupport::Quote;

namespace {

TEST(RecoveryOfAMountedCard, IsRefusedNamingTheMountPointAndWritesNothing) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    Scene scene(16384, 16384, false);
    testsupport::FuseMount mount(scene.drive->image(), scene.dir / "mnt");
    testsupport::LinkDrive(scene.dir.path(), 'E', mount.device());
    // fusefat writes to the card as it mounts it: compared with is the card as mounted.
    testsupport::RunChecked("sync -f " + Quote(mount.folder()));
    fs::copy_file(scene.drive->image(), scene.before, fs::copy_options::overwrite_existing);

    const Outcome o = Recover(scene.Ask({IDOK, IDOK}));

    EXPECT_EQ(o.Boxes(), std::vector<std::string>{recoverytexts::OpenFailed(
                             kE, mount.folder() + " にマウントされています")});
    EXPECT_TRUE(o.positions.empty());
    EXPECT_EQ(o.busyAfter, 0);
    EXPECT_TRUE(scene.Untouched());
    EXPECT_EQ(fs::file_size(mount.folder() + "/DATA.BIN"), 200000u) << "still mounted, as it was";
}

// Held by another program that no mount names: a fusefat mount made as a user
// types it, or a process with the device open. The box names the holder. A
// drive entry to the image file itself is held through the loop device over it.
struct HolderCase {
    const char* name;
    bool mounted;
    bool entryToImage = false;
};

class RecoveryOfAHeldCard : public testing::TestWithParam<HolderCase> {};

TEST_P(RecoveryOfAHeldCard, IsRefusedNamingTheHolderAndWritesNothing) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    Scene scene(16384, 16384, false);
    std::unique_ptr<testsupport::FuseMount> mount;
    std::unique_ptr<testsupport::LoopDevice> loop;
    std::unique_ptr<testsupport::DeviceHolderProcess> holder;
    std::string held;
    if (GetParam().mounted) {
        mount = std::make_unique<testsupport::FuseMount>(scene.drive->image(), scene.dir / "mnt",
                                                         testsupport::FuseVolume::WholeDevice,
                                                         false, false);
        testsupport::LinkDrive(scene.dir.path(), 'E',
                               GetParam().entryToImage ? scene.drive->image() : mount->device());
        testsupport::RunChecked("sync -f " + Quote(mount->folder()));
        held = mount->folder() + " にマウントされています\r\nfusefat (PID ";
    } else {
        loop = std::make_unique<testsupport::LoopDevice>(scene.drive->image());
        holder = std::make_unique<testsupport::DeviceHolderProcess>(loop->path());
        testsupport::LinkDrive(scene.dir.path(), 'E',
                               GetParam().entryToImage ? scene.drive->image() : loop->path());
        held = "(PID " + std::to_string(holder->pid()) + ") が使用中です";
    }
    fs::copy_file(scene.drive->image(), scene.before, fs::copy_options::overwrite_existing);

    const Outcome o = Recover(scene.Ask({IDOK, IDOK}));

    ASSERT_EQ(o.Boxes().size(), 1u);
    EXPECT_EQ(o.Boxes()[0].rfind(recoverytexts::OpenFailed(kE, ""), 0), 0u) << o.Boxes()[0];
    EXPECT_NE(o.Boxes()[0].find(held), std::string::npos) << o.Boxes()[0];
    EXPECT_TRUE(o.positions.empty());
    EXPECT_TRUE(scene.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Holders, RecoveryOfAHeldCard,
                         testing::Values(HolderCase{"PlainFuseMount", true},
                                         HolderCase{"OpenByAProcess", false},
                                         HolderCase{"FuseMountOfTheEntrysImage", true, true},
                                         HolderCase{"LoopOfTheEntrysImageOpen", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
