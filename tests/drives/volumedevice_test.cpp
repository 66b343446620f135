/*
 * Exercises raw volume access through a drive map: size arithmetic on a disk geometry, then
 * opening, reading, writing and closing a volume. The device tests link an image to E:, open it
 * for one mode and move bytes through a handle, with the count handed back through a pointer.
 * Results are compared with dd, fatlabel and fsck.fat, so the code is not judged by its own
 * reading alone. A handle has to be closed before the same volume can be opened for writing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drives/volumedevice.h"
#include "platform/files/volumequery.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

using testsupport::Quote;
using testsupport::RunChecked;

namespace {

constexpr int kDriveE = 4;

TEST(VolumeSizes, WidenEveryFieldBeforeMultiplying) {
    // In the second row the sector count alone, 3000000 * 255 * 63 = 48195000000, no longer fits
    // 32 bits. Megabytes are rounded down: 1474560 bytes give 1 and 512 bytes give 0. Track size
    // does not depend on the cylinders, so the last row still has 63 * 512 = 32256.
    struct Case {
        DISK_GEOMETRY g;
        uint64_t bytes, megabytes, trackBytes, tracks;
    } cases[] = {
        {{245, RemovableMedia, 255, 63, 512}, 2015193600, 1921, 32256, 62475},
        {{3000000, FixedMedia, 255, 63, 4096}, 197406720000000, 188261718, 258048, 765000000},
        {{80, F3_1Pt44_512, 2, 18, 512}, 1474560, 1, 9216, 160},
        {{1, RemovableMedia, 1, 1, 512}, 512, 0, 512, 1},
        {{0, RemovableMedia, 255, 63, 512}, 0, 0, 32256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(VolumeBytes(c.g), c.bytes);
        EXPECT_EQ(VolumeMegabytes(c.g), c.megabytes);
        EXPECT_EQ(TrackBytes(c.g), c.trackBytes);
        EXPECT_EQ(TrackCount(c.g), c.tracks);
    }
}

class VolumeDevice : public testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
};

TEST_F(VolumeDevice, FailedOpenGivesAnEmptyHandle) {
    // -1 and 26 lie just outside A: to Z:, while E: is a valid letter that has no entry in this
    // test.
    for (int index : {-1, 26, kDriveE}) {
        EXPECT_FALSE(OpenVolumeDevice(testsupport::CurrentDriveMap(), index, VolumeMode::Read))
            << index;
    }
    VolumeHandle none;
    DISK_GEOMETRY g{};
    EXPECT_EQ(GetDiskGeometry(none, &g), FALSE);
    char buf[512];
    // Starts at a value no call here would produce, so the 0 below shows that a failed read sets
    // the count.
    uint32_t done = 99;
    EXPECT_EQ(ReadVolume(none, buf, sizeof buf, &done), FALSE);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(WriteVolume(none, buf, sizeof buf, &done), FALSE);
    // Closing a handle that was never opened must be harmless.
    CloseVolumeDevice(none);
}

// TrackCount reads of TrackBytes give the volume's bytes, as dd(1) cuts them out.
TEST_F(VolumeDevice, TrackReadsCopyTheWholeWindow) {
    std::string img = dir / "disk.img";
    testsupport::MakeEmptyImage(img, 48ull * 1024 * 1024);
    // The window is 65537 * 512 = 33554944 bytes. 65537 is prime, so a geometry that matches it
    // exactly must have a factor of 65537 and 1 for the others.
    testsupport::WritePartitionTable(img, "label: dos\nstart=2048, size=65537, type=c\n");
    // The random data runs 56 bytes past the end of the window, so a read that goes too far picks
    // up foreign bytes. notrunc keeps the rest of the image.
    RunChecked("head -c 33555000 /dev/urandom | dd of=" + Quote(img) +
               " bs=512 seek=2048 conv=notrunc status=none");
    testsupport::LinkDrive(dir.path(), 'E', img);

    VolumeHandle h = OpenVolumeDevice(testsupport::CurrentDriveMap(), kDriveE, VolumeMode::Read);
    ASSERT_TRUE(h);
    DISK_GEOMETRY g{};
    ASSERT_EQ(GetDiskGeometry(h, &g), TRUE);
    EXPECT_EQ(VolumeBytes(g), 65537u * 512);
    std::vector<char> track(TrackBytes(g));
    std::string got;
    for (uint64_t t = 0; t < TrackCount(g); ++t) {
        uint32_t done = 0;
        // The result is not checked here, because a failed or short read leaves bytes out of got
        // and shows in the comparison with dd.
        ReadVolume(h, track.data(), static_cast<uint32_t>(track.size()), &done);
        got.append(track.data(), done);
    }
    uint32_t done = 99;
    // Reading at the end of the volume succeeds with a count of 0 and is not an error.
    EXPECT_EQ(ReadVolume(h, track.data(), static_cast<uint32_t>(track.size()), &done), TRUE);
    EXPECT_EQ(done, 0u);
    CloseVolumeDevice(h);
    // Closing also empties the caller's handle.
    EXPECT_FALSE(h);
    testsupport::ExpectSameAsDd(dir, img, 2048ull * 512, 65537ull * 512, got);
}

// The serial write's pattern: read the first 4096 bytes, close, write them back.
TEST_F(VolumeDevice, ReadCloseWriteChangesTheBootSector) {
    std::string img = dir / "card.img";
    testsupport::MakeFatImage(img, 16ull * 1024, 16, 0x11223344, "SERIAL");
    testsupport::LinkDrive(dir.path(), 'E', img);
    std::vector<unsigned char> head(4096);
    VolumeHandle reader =
        OpenVolumeDevice(testsupport::CurrentDriveMap(), kDriveE, VolumeMode::Read);
    ASSERT_TRUE(reader);
    // The reader is still open, so this open fails. That is why the serial write has to close
    // before it reopens.
    EXPECT_FALSE(OpenVolumeDevice(testsupport::CurrentDriveMap(), kDriveE,
                                  VolumeMode::Write));  // share mode 0
    uint32_t done = 0;
    ASSERT_EQ(ReadVolume(reader, head.data(), 4096, &done), TRUE);
    ASSERT_EQ(done, 4096u);
    CloseVolumeDevice(reader);

    // 0xDEADBEEF in little-endian order. On FAT12 and FAT16 the volume serial lies at offset 0x27
    // of the boot sector; FAT32 keeps it elsewhere.
    const unsigned char serial[4] = {0xEF, 0xBE, 0xAD, 0xDE};
    std::memcpy(&head[0x27], serial, sizeof serial);
    VolumeHandle writer =
        OpenVolumeDevice(testsupport::CurrentDriveMap(), kDriveE, VolumeMode::Write);
    ASSERT_TRUE(writer);
    // The whole block goes back with just four bytes altered, so the file system must still pass
    // the check below.
    ASSERT_EQ(WriteVolume(writer, head.data(), 4096, &done), TRUE);
    EXPECT_EQ(done, 4096u);
    CloseVolumeDevice(writer);

    EXPECT_EQ(testsupport::Run("fatlabel -i " + Quote(img)).output, "deadbeef\n");
    auto fsck = testsupport::Run("fsck.fat -n " + Quote(img));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->serial, 0xDEADBEEFu);
}

}  // namespace
