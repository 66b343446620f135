// Tracks land in the image the same whether the kernel moves them or the
// buffer does, and a device or file that fails part way is told as the
// buffer's read or write sees it, however far the kernel got.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "backup/pendingimage.h"
#include "backup/trackbuffer.h"
#include "backup/trackmover.h"
#include "platform/rawvolume.h"
#include "tests/backup/imagebackup_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// 64 tracks of 64 KiB make a 4 MiB volume, which is the 4096 KiB passed to MakeFatImage below.
constexpr uint32_t kTrack = 64 * 1024;
constexpr uint64_t kTracks = 64;
constexpr uint64_t kFailAt = 20;  // the track a failing case stops at
constexpr size_t kHeader = 256;

enum class Trouble { None, VolumeCutAtTrack, VolumeCutInsideTrack, DestinationFull };

struct MoveCase {
    const char* name;
    // The path the mover starts on. It is not fixed: after a read failure the test expects
    // mover.path() to be Buffer, whichever path was asked for.
    TrackMover::Path path;
    Trouble trouble;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackMoverCase : public testing::TestWithParam<MoveCase> {};

TEST_P(TrackMoverCase, ImageIsTheVolumeOrTheFailureIsTold) {
    const MoveCase& c = GetParam();
    if (c.trouble == Trouble::DestinationFull && !testsupport::IsRoot()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, kTracks * kTrack / 1024, 12, 0x5EED0002, "CARD");
    // Bytes of every value behind the boot sector, so a misplaced piece shows.
    testsupport::RunChecked("head -c " + std::to_string((kTracks - 1) * kTrack) +
                            " /dev/urandom | dd of=" + Quote(volume) +
                            " bs=" + std::to_string(kTrack) + " seek=1 conv=notrunc status=none");
    testsupport::LinkDrive(dir.path(), 'E', volume);
    std::string folder = dir / "image";
    // Declared before the device and the image, so it is destroyed after them and the file system
    // is still mounted while the image cleans up.
    std::unique_ptr<imagebackuptest::ScopedTmpfs> tmpfs;
    if (c.trouble == Trouble::DestinationFull) {
        // The header and 15 tracks take 256 + 15 x 65536 = 983296 bytes; a sixteenth would pass
        // the 1048576 bytes of the mount, so the move has to fail well before track 64.
        tmpfs = std::make_unique<imagebackuptest::ScopedTmpfs>(folder, "size=1m");
        if (!tmpfs->mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    fs::create_directories(folder);
    const std::string expected = dir / "expected";
    // Copied after the random bytes are in place and before the volume can be cut, so this is what
    // a complete image must contain.
    testsupport::RunChecked("cp " + Quote(volume) + " " + Quote(expected));

    auto device = platform::RawVolume::Open(testsupport::CurrentDriveMap(), 'E',
                                            platform::VolumeAccess::Read);
    ASSERT_TRUE(device.ok());
    PendingImage image(folder, "IMAGE.ZVK");
    ASSERT_TRUE(image.Create());
    const std::string header(kHeader, 'H');
    // Written before the first move, so that track 0 lands at offset 256 and the comparison can
    // skip exactly that much.
    ASSERT_TRUE(image.Write(header.data(), kHeader));
    TrackBuffer buffer = MakeTrackBuffer(kTrack);
    // The mover is given a bare pointer; buffer keeps the ownership and, being declared first,
    // outlives it.
    TrackMover mover(**device, image, buffer.get(), c.path);

    TrackMover::Outcome outcome;
    uint64_t track = 0;
    // track lives outside the loop so that the checks below can see where it stopped: the failing
    // track's index, or kTracks when no move failed.
    for (; track < kTracks; ++track) {
        // The volume is cut while the device is already open and 20 tracks have been moved, so the
        // next move starts exactly at the new end.
        if (track == kFailAt && c.trouble == Trouble::VolumeCutAtTrack) {
            ASSERT_EQ(truncate(volume.c_str(), kFailAt * kTrack), 0) << std::strerror(errno);
        }
        if (track == kFailAt && c.trouble == Trouble::VolumeCutInsideTrack) {
            // Leaves 20 x 65536 + 4096 = 1314816 bytes, so track 20 begins with 4096 readable
            // bytes and then ends. A partial transfer must still be told as a read failure.
            ASSERT_EQ(truncate(volume.c_str(), kFailAt * kTrack + 4096), 0) << std::strerror(errno);
        }
        outcome = mover.Move(kTrack);
        if (outcome.failure != TrackMover::Failure::None) break;
    }

    switch (c.trouble) {
        case Trouble::None:
            ASSERT_EQ(outcome.failure, TrackMover::Failure::None);
            // Without this, a kernel case that quietly changed over to the buffer would pass, as
            // the image comes out the same.
            EXPECT_EQ(mover.path(), c.path);
            ASSERT_TRUE(image.Publish()) << image.ErrorText();
            EXPECT_EQ(fs::file_size(image.FinalPath()), kHeader + kTracks * kTrack);
            EXPECT_EQ(testsupport::DdRange(image.FinalPath(), 0, kHeader), header);
            EXPECT_EQ(
                testsupport::Run("cmp -i 256:0 " + Quote(image.FinalPath()) + " " + Quote(expected))
                    .status,
                0);
            break;
        case Trouble::VolumeCutAtTrack:
        case Trouble::VolumeCutInsideTrack:
            EXPECT_EQ(track, kFailAt);
            EXPECT_EQ(outcome.failure, TrackMover::Failure::Read);
            EXPECT_EQ(outcome.readError, platform::DeviceError::Io);
            // For the kernel cases this shows that the mover changed over to the buffer, whose
            // read gives the error that is reported.
            EXPECT_EQ(mover.path(), TrackMover::Path::Buffer);
            break;
        case Trouble::DestinationFull:
            // No exact track is expected, because the space left for data depends on what the
            // mount needs for itself.
            EXPECT_LT(track, kTracks);
            EXPECT_EQ(outcome.failure, TrackMover::Failure::Write);
            EXPECT_EQ(image.ErrorText(), std::strerror(ENOSPC));
            break;
    }
}

using Path = TrackMover::Path;
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackMoverCase,
    testing::Values(
        MoveCase{"KernelWhole", Path::Kernel, Trouble::None},
        MoveCase{"BufferWhole", Path::Buffer, Trouble::None},
        MoveCase{"KernelVolumeCutAtTrack", Path::Kernel, Trouble::VolumeCutAtTrack},
        MoveCase{"KernelVolumeCutInsideTrack", Path::Kernel, Trouble::VolumeCutInsideTrack},
        MoveCase{"BufferVolumeCutInsideTrack", Path::Buffer, Trouble::VolumeCutInsideTrack},
        MoveCase{"KernelDestinationFull", Path::Kernel, Trouble::DestinationFull},
        MoveCase{"BufferDestinationFull", Path::Buffer, Trouble::DestinationFull}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

}  // namespace
