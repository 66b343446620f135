/*
 * Runs image recovery from start to finish through Recover and checks the Outcome it returns. One
 * test makes a card, backs it up, changes it, recovers the image and expects the card to match the
 * image again. Another writes an image whose header has a different geometry from the one derived
 * from its size, then follows the progress calls track by track. The last looks at what the
 * open-file dialog was asked for and when it was shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "backup/imagebackup.h"
#include "backup/recoverytexts.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/support/backupmedia.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"

namespace fs = std::filesystem;
namespace texts = recoverytexts;
using namespace recoverytest;
using testsupport::Quote;

namespace {

// --- a card backed up, changed, and put back as it was ---

struct RoundTripCase {
    const char* name;
    int fatBits;
    bool loopDevice;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTripCase; a failure then prints the case's name instead of its raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// The image backup of drive E: into root; the image's path.
std::string BackUpDrive(const e2etest::Card& card, const std::string& root) {
    testsupport::ScopedWorkScript quiet;
    testsupport::RecordingWindow window;
    window.options.backupRoot = root;
    window.Slot(kE)->RefreshSlot();
    // Any result but 1 gives an empty path, and so does finding no image or several; the caller's
    // assertion then stops the test before the card is changed.
    if (BackupImage(window, kE) != 1) return {};
    const std::vector<std::string> images = e2etest::ImagesOf(root, card);
    return images.size() == 1 ? images[0] : std::string();
}

class RecoveryRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RecoveryRoundTrip, PutsTheCardBackAsItWasBackedUp) {
    const RoundTripCase& c = GetParam();
    if (!SkipReason(c.loopDevice).empty()) GTEST_SKIP() << SkipReason(c.loopDevice);
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const e2etest::Card card =
        e2etest::MakeCard(dir / "card.img", 0x5EED0000u + c.fatBits, "ROUND", c.fatBits);
    const Drive drive(dir.path(), card.image, c.loopDevice);
    const std::string root = dir / "root";
    const std::string zvk = BackUpDrive(card, root);
    ASSERT_FALSE(zvk.empty());
    ASSERT_EQ(e2etest::CompareImage(zvk, card.image), "");

    testsupport::RunChecked("mdel -i " + Quote(card.image) + " ::/DCIM/100ZELVN/IMG_0001.JPG");
    testsupport::RunChecked("mlabel -i " + Quote(card.image) + " ::CHANGED");
    // Both edits must have reached the card, or a recovery that wrote nothing would still pass the
    // comparison at the end.
    ASSERT_NE(e2etest::CompareImage(zvk, card.image), "");

    // One answer is enough: card and image have the same size, so the final question comes without
    // the one about differing sizes.
    const Outcome o = Recover(Request{.backupRoot = root, .path = zvk, .answers = {IDOK}});
    EXPECT_EQ(o.Boxes(), (std::vector<std::string>{texts::kFinalQuestion, texts::kFinished}));
    EXPECT_EQ(e2etest::CompareImage(zvk, card.image), "");
    const testsupport::CommandResult fsck = testsupport::Run("fsck.fat -n " + Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    // The slot still holds the changed card; the next look sees the label of the image again.
    EXPECT_EQ(o.changedOnNextLook, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryRoundTrip,
                         testing::Values(RoundTripCase{"Fat12", 12, false},
                                         RoundTripCase{"Fat16", 16, false},
                                         RoundTripCase{"Fat32", 32, false},
                                         RoundTripCase{"Fat16OnLoopDevice", 16, true}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return info.param.name;
                         });

// --- the header decides the tracks; the progress bar counts each ---

TEST(RecoveryProgress, CountsEveryTrackOfTheHeaderWithoutDivision) {
    // A track is 2 x 512 = 1024 bytes, so the size in KiB is also the number of tracks.
    constexpr uint64_t kKiB = 62475;  // 245 x 255 tracks of 2 sectors
    Scene scene(kKiB, kKiB, false);
    DISK_GEOMETRY header{};
    header.Cylinders = 245;
    header.MediaType = RemovableMedia;
    header.TracksPerCylinder = 255;
    header.SectorsPerTrack = 2;
    header.BytesPerSector = 512;
    // If both geometries had 2 sectors per track, the test could not tell which of them recovery
    // followed.
    ASSERT_NE(GeometryOfSize(kKiB * 1024).SectorsPerTrack, 2u) << "the device's tracks differ";
    WriteZvk(scene.zvk, header, scene.source);

    const Outcome o = Recover(scene.Ask({IDOK}));
    EXPECT_EQ(o.Boxes(), (std::vector<std::string>{texts::kFinalQuestion, texts::kFinished}));
    EXPECT_EQ(o.rangeLow, 0);
    EXPECT_EQ(o.rangeHigh, 62475);
    // Must stop the test when there are too few positions: std::equal below takes no end for its
    // second range and would read past it.
    ASSERT_GE(o.positions.size(), 62475u);
    std::vector<int> tracks(62475);
    std::iota(tracks.begin(), tracks.end(), 0);
    EXPECT_TRUE(std::equal(tracks.begin(), tracks.end(), o.positions.begin()));
    // Leaves out the last call, which is the reset to 0 made when the window is no longer busy.
    // Calls after the first 62475 may exist, but must keep to the same limits.
    for (size_t k = 0; k + 1 < o.positions.size(); ++k) {
        ASSERT_EQ(o.busyAtPositions[k], 1) << k;
        ASSERT_LE(o.positions[k], 62474) << k;
    }
    EXPECT_EQ(o.positions.back(), 0);
    EXPECT_EQ(o.busyAtPositions.back(), 0);
    EXPECT_TRUE(Same(scene.drive->image(), scene.source));
}

// --- the open-file dialog ---

TEST(RecoveryDialog, AsksForAZvkFileInTheBackupRootFirst) {
    Scene scene(1440, 1440, false);
    const Outcome o = Recover(scene.Ask({IDCANCEL}));
    ASSERT_TRUE(o.request.has_value());
    EXPECT_EQ(o.request->title, "Open ZVK File");
    EXPECT_EQ(o.request->filterName, "Zelvan Image");
    EXPECT_EQ(o.request->pattern, "*.zvk");
    EXPECT_EQ(o.request->initialFolder, scene.dir / "root");
    EXPECT_EQ(o.request->defaultExtension, "zvk");
    ASSERT_FALSE(o.shown.empty());
    EXPECT_EQ(o.shown.front().kind, Shown::OpenFile) << "before any box or status text";
}

}  // namespace
