#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drives/volumedevice.h"
#include "tests/backup/filebackup_window.h"
#include "tests/backup/imagebackup_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

using namespace imagebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// Two cylinders of 255 x 63 sectors: tracks of 63 sectors, many to a read.
constexpr uint64_t kVolumeKiB = 16065;

// Where the medium ends under the copy: a whole number of tracks and the
// bytes of one more, so the read that reaches it takes in good tracks too.
struct CutCase {
    const char* name;
    uint64_t wholeTracks;
    uint32_t moreBytes;  // a multiple of 512 on a loop device
    bool loopDevice;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

uint32_t TrackBytesOfDriveE() {
    VolumeHandle device = OpenVolumeDevice(testsupport::CurrentDriveMap(), kE, VolumeMode::Read);
    DISK_GEOMETRY g{};
    const bool ok = device && GetDiskGeometry(device, &g);
    CloseVolumeDevice(device);
    return ok ? static_cast<uint32_t>(TrackBytes(g)) : 0;
}

class ImageBackupCut : public testing::TestWithParam<CutCase> {};

// The box names the first track that could not be read whole, however many
// tracks the read that met the end asked for.
TEST_P(ImageBackupCut, NamesTheOffsetOfTheFirstTrackNotReadWhole) {
    const CutCase& c = GetParam();
    if (c.loopDevice && !testsupport::LoopUnavailableReason().empty()) {
        GTEST_SKIP() << testsupport::LoopUnavailableReason();
    }
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, kVolumeKiB, 16, 0x5EED0002, "CARD");
    std::unique_ptr<testsupport::LoopDevice> loop;
    if (c.loopDevice) loop = std::make_unique<testsupport::LoopDevice>(volume);
    testsupport::LinkDrive(dir.path(), 'E', loop ? loop->path() : volume);
    const uint32_t track = TrackBytesOfDriveE();
    ASSERT_GT(track, 0u);
    const uint64_t cut = c.wholeTracks * track + c.moreBytes;
    ASSERT_LT(cut, kVolumeKiB * 1024);

    filebackuptest::ScopedRecorder scoped;
    const auto shrink = [&] {
        ASSERT_EQ(truncate(volume.c_str(), static_cast<off_t>(cut)), 0) << std::strerror(errno);
        if (loop) {
            ASSERT_EQ(testsupport::Run("losetup -c " + Quote(loop->path())).status, 0);
        }
    };
    const std::vector<Outcome> runs =
        BackUpImage({.backupRoot = dir / "root", .duringCopy = shrink});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 0);
    const std::vector<std::string> boxes = scoped.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string offset = "(" + std::to_string(c.wholeTracks * track) + " バイト目)\r\n";
    EXPECT_EQ(boxes[0].rfind("ドライブ 'E' を読み取れませんでした " + offset, 0), 0u) << boxes[0];
    EXPECT_EQ(FilesIn(dir / "root/CARD/5EED-0002"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageBackupCut,
                         testing::Values(CutCase{"InsideTheFirstTrack", 0, 1000, false},
                                         CutCase{"InsideALaterTrack", 37, 1000, false},
                                         CutCase{"OnATrackBoundary", 45, 0, false},
                                         CutCase{"LoopDeviceInsideALaterTrack", 37, 1024, true}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return info.param.name;
                         });

}  // namespace
