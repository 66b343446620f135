// The recovery of a card that a file system has mounted (fusefat on a loop
// device): the raw device is never written under it.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
