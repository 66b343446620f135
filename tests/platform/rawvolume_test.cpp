/*
 * Checks RawVolume against the medium beneath it: what passes through the volume is compared with
 * what dd and cmp find at the same absolute offset of the image. Drive letter E is linked to an
 * image in a temporary directory before the volume is opened through the current drive map. The
 * volume is confined to a window, either the whole medium or the first partition, and transfers
 * are cut at its end instead of failing. An open volume holds its image exclusively, so some tests
 * close one in an inner block before opening the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// An 80 MiB disk of random bytes with two MBR partitions; the first is the window.
constexpr uint64_t kPartStart = 2048ull * 512, kPartBytes = 40960ull * 512;

// The window starts at byte 1048576 and ends at 22020096, which is sector 43008, where the second
// partition begins. With no gap between them, a transfer that runs over the end meets the
// neighbour's random bytes and shows. The directory goes unused; it is there so that the function
// fits WindowCase::build.
void MakePartitionedDisk(const testsupport::TempDir&, const std::string& img) {
    RunChecked("head -c 83886080 /dev/urandom > " + Quote(img));
    testsupport::WritePartitionTable(
        img, "label: dos\nstart=2048, size=40960, type=c\nstart=43008, type=83\n");
}

// One medium and the window expected on it: wholeSectorBytes counts the full sectors from offset
// on, tail the bytes behind them that fill no sector. build is a plain function pointer, so only
// lambdas without captures fit.
struct WindowCase {
    const char* name;
    void (*build)(const testsupport::TempDir&, const std::string&);
    uint64_t offset, wholeSectorBytes, tail;
    MEDIA_TYPE media = RemovableMedia;
};

class RawVolumeTracks : public testing::TestWithParam<WindowCase> {};

TEST_P(RawVolumeTracks, CoverTheWindowExactly) {
    const WindowCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    std::string img = dir / "medium.img";
    c.build(dir, img);
    testsupport::LinkDrive(dir.path(), 'E', img);
    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    ASSERT_TRUE(v.ok()) << platform::DescribeDeviceError(v.error());
    DISK_GEOMETRY g = v.value()->Geometry();
    EXPECT_EQ(g.BytesPerSector, 512u);
    EXPECT_EQ(g.MediaType, c.media);
    // For the image with a tail this is 5123684 % 512 = 100.
    EXPECT_EQ(v.value()->window().length % v.value()->window().sectorSize, c.tail);
    testsupport::ExpectSameAsDd(dir, img, c.offset, c.wholeSectorBytes,
                                testsupport::ReadTracks(*v.value()));
    // The track reads leave the position behind the last full sector, so this read gets what
    // remains: 100 bytes in the case with a tail, and 0 without an error in the others.
    char more[512];
    auto end = v.value()->Read(more, sizeof more);
    ASSERT_TRUE(end.ok());
    EXPECT_EQ(end.value(), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RawVolumeTracks,
    testing::Values(WindowCase{"Fat16",
                               [](const testsupport::TempDir&, const std::string& img) {
                                   testsupport::MakeFatImage(img, 16ull * 1024, 16, 0x12345678,
                                                             "WHOLE");
                               },
                               0, 16ull * 1024 * 1024, 0},
                    WindowCase{"FirstMbrPartition", MakePartitionedDisk, kPartStart, kPartBytes, 0},
                    WindowCase{"PrimeSectorsWithTail",
                               [](const testsupport::TempDir&, const std::string& img) {
                                   // 10007 is prime, so no track length but 1 or 10007 sectors
                                   // divides it evenly. A geometry rounded to a usual track size
                                   // would lose sectors at the end or claim too many.
                                   RunChecked("head -c " + std::to_string(10007 * 512 + 100) +
                                              " /dev/urandom > " + Quote(img));
                               },
                               0, 10007ull * 512, 100},
                    WindowCase{"Floppy",
                               [](const testsupport::TempDir&, const std::string& img) {
                                   testsupport::MakeFatImage(img, 1440, 12, 0x12345678, "FLOPPY");
                               },
                               0, 1440ull * 1024, 0, F3_1Pt44_512}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

class RawVolumeImage : public testing::Test {
  protected:
    void SetUp() override {
        MakePartitionedDisk(dir, img);
        testsupport::LinkDrive(dir.path(), 'E', img);
        // Copied once the partition table is in place, so a later difference between the two files
        // comes from the test itself.
        RunChecked("cp " + Quote(img) + " " + Quote(dir / "before"));
    }
    // Declared first because the two members below are built from its path. Members are destroyed
    // in reverse, so the directory object outlives the change into it.
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    std::string img = dir / "disk.img";
};

TEST_F(RawVolumeImage, WritesNeverLeaveTheWindow) {
    {
        auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Write);
        ASSERT_TRUE(v.ok());
        std::string pattern(kPartBytes, '\xA5');
        auto all = v.value()->Write(pattern.data(), pattern.size());
        ASSERT_TRUE(all.ok());
        EXPECT_EQ(all.value(), kPartBytes);
        // The first write left the position at the window's end. Nothing more fits, and that is
        // reported as 0 bytes moved, not as an error.
        auto past = v.value()->Write(pattern.data(), 512);
        ASSERT_TRUE(past.ok());
        EXPECT_EQ(past.value(), 0u);
        // Starts 10 bytes before the end, so only the digits fit; the letters would fall into the
        // next partition.
        auto cut = v.value()->WriteAt(kPartBytes - 10, "0123456789ABCDEFGHIJ", 20);
        ASSERT_TRUE(cut.ok());
        EXPECT_EQ(cut.value(), 10u);
        EXPECT_TRUE(v.value()->Flush());
    }
    auto r = testsupport::Run("cmp -n " + std::to_string(kPartStart) + " " + Quote(img) + " " +
                              Quote(dir / "before"));
    EXPECT_EQ(r.status, 0) << "bytes before the window changed: " << r.output;
    // cmp -i skips 22020096 bytes in both files, which leaves the second partition up to the end
    // of the disk.
    r = testsupport::Run("cmp -i " + std::to_string(kPartStart + kPartBytes) + " " + Quote(img) +
                         " " + Quote(dir / "before"));
    EXPECT_EQ(r.status, 0) << "bytes after the window changed: " << r.output;
    std::string want = std::string(kPartBytes - 10, '\xA5') + "0123456789";
    EXPECT_TRUE(testsupport::DdRange(img, kPartStart, kPartBytes) == want);
}

TEST_F(RawVolumeImage, PositionalReadsMatchDd) {
    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    ASSERT_TRUE(v.ok());
    // expect is the count after the cut at the window's end: 100 of 4096 bytes where 100 remain,
    // and 0 at the end or beyond it, still as a success.
    struct Case {
        uint64_t offset;
        size_t len, expect;
    } cases[] = {{0, 4096, 4096},
                 {12345, 777, 777},
                 {kPartBytes - 100, 4096, 100},
                 {kPartBytes, 512, 0},
                 {kPartBytes + 4096, 512, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string buf(c.len, '\0');
        auto n = v.value()->ReadAt(c.offset, buf.data(), buf.size());
        ASSERT_TRUE(n.ok());
        ASSERT_EQ(n.value(), c.expect);
        buf.resize(c.expect);
        EXPECT_TRUE(buf == testsupport::DdRange(img, kPartStart + c.offset, c.expect));
    }
}

TEST_F(RawVolumeImage, AccessModeIsKept) {
    char buf[512] = {};
    {
        auto reader = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
        ASSERT_TRUE(reader.ok());
        // buf holds zeros and the medium random bytes, so the cmp below would notice a write that
        // went through despite the reported failure.
        EXPECT_FALSE(reader.value()->Write(buf, sizeof buf).ok());
        EXPECT_FALSE(reader.value()->WriteAt(0, buf, sizeof buf).ok());
    }
    EXPECT_EQ(testsupport::Run("cmp " + Quote(img) + " " + Quote(dir / "before")).status, 0);
    // A writer reads too: the file engine reads what it updates.
    auto writer = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Write);
    ASSERT_TRUE(writer.ok());
    auto n = writer.value()->ReadAt(0, buf, sizeof buf);
    ASSERT_TRUE(n.ok());
    EXPECT_TRUE(std::string(buf, sizeof buf) == testsupport::DdRange(img, kPartStart, 512));
}

// Share mode 0: one holder at a time, also against flock(1).
TEST_F(RawVolumeImage, ImageIsHeldExclusively) {
    {
        auto first = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
        ASSERT_TRUE(first.ok());
        for (VolumeAccess a : {VolumeAccess::Read, VolumeAccess::Write}) {
            // The lower-case letter has to find the same entry, as a miss would give NoEntry and
            // not Busy.
            auto second = RawVolume::Open(testsupport::CurrentDriveMap(), 'e', a);
            ASSERT_FALSE(second.ok());
            EXPECT_EQ(second.error(), DeviceError::Busy);
        }
        EXPECT_NE(testsupport::Run("flock -n " + Quote(img) + " true").status, 0);
    }
    // This volume is a temporary that ends with the statement. If it lived on, the blocking flock
    // call below would wait for it without end.
    EXPECT_TRUE(RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Write).ok());
    // flock locks belong to the open file description, so a second open in this process conflicts
    // just as one in another process would.
    int other = open(img.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    auto refused = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read);
    close(other);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), DeviceError::Busy);
}

// Past the page cache or through it, every transfer with a block device sees
// the others': a write through the cache is read past it and the other way
// round, and the medium ends up as dd reads it.
TEST(RawVolumeLoop, TransfersPastTheCacheAndThroughItAgree) {
    if (!testsupport::LoopUnavailableReason().empty()) {
        GTEST_SKIP() << testsupport::LoopUnavailableReason();
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    const std::string img = dir / "card.img";
    constexpr size_t kBytes = 8u << 20;
    RunChecked("head -c " + std::to_string(kBytes) + " /dev/urandom > " + Quote(img));
    std::string want = testsupport::DdRange(img, 0, kBytes);
    testsupport::LoopDevice loop(img);
    testsupport::LinkDrive(dir.path(), 'E', loop.path());
    auto v = RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Write);
    ASSERT_TRUE(v.ok()) << platform::DescribeDeviceError(v.error());
    v.value()->PassCache();
    // The extra page leaves room for the shifted starts below and keeps the size a multiple of the
    // alignment. Memory from aligned_alloc goes back through free, not delete.
    std::unique_ptr<char, decltype(&std::free)> memory(
        static_cast<char*>(std::aligned_alloc(4096, (1u << 20) + 4096)), &std::free);
    ASSERT_NE(memory, nullptr);
    struct Case {
        uint64_t offset;
        size_t len, moved;
        size_t misalign;                          // of the memory
    } cases[] = {{0, 1u << 20, 1u << 20, 0},      // whole blocks
                 {4096 + 123, 777, 777, 0},       // inside a block
                 {1u << 20, 65536, 65536, 512},   // whole blocks, memory off a page
                 {kBytes - 4096, 8192, 4096, 0},  // cut at the end
                 {512, 4096, 4096, 0}};           // over the first write
    // Each case writes its own letter, so stale data shows. The last one puts e on bytes 512 to
    // 4607, over part of the a from the first case and of the b that began at 4219.
    char fill = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        char* buf = memory.get() + c.misalign;
        std::memset(buf, fill, c.len);
        auto n = v.value()->WriteAt(c.offset, buf, c.len);
        ASSERT_TRUE(n.ok());
        ASSERT_EQ(n.value(), c.moved);
        // Only the bytes moved go into want, which keeps it at 8 MiB in the case cut at the end.
        // fill steps on after its use here, so memory and want get the same letter.
        want.replace(c.offset, c.moved, c.moved, fill++);
        // Read back both ways: whole blocks into page-aligned memory, and bytes off both.
        for (const auto& [at, len, off] :
             {std::tuple<uint64_t, size_t, size_t>{0, 1u << 20, 0}, {c.offset + 1, 511, 3}}) {
            auto r = v.value()->ReadAt(at, memory.get() + off, len);
            ASSERT_TRUE(r.ok());
            // The inner min keeps the unsigned subtraction from wrapping if at lay beyond the end.
            const size_t got = std::min<size_t>(len, kBytes - std::min<uint64_t>(at, kBytes));
            ASSERT_EQ(r.value(), got);
            EXPECT_TRUE(std::string(memory.get() + off, got) == want.substr(at, got)) << at;
        }
    }
    ASSERT_TRUE(v.value()->Flush());
    v.value().reset();
    EXPECT_TRUE(testsupport::DdRange(img, 0, kBytes) == want);
}

TEST(RawVolumeOpen, FailsForEntriesWithoutAVolume) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    EXPECT_EQ(RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read).error(),
              DeviceError::NoEntry);
    testsupport::LinkDrive(dir.path(), 'E', dir / "gone.img");
    EXPECT_EQ(RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read).error(),
              DeviceError::NoEntry);
    // This file exists but has no bytes: the entry is found, and the medium is what is missing.
    testsupport::WriteFile(dir / "empty.img", "");
    testsupport::LinkDrive(dir.path(), 'E', dir / "empty.img");
    EXPECT_EQ(RawVolume::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Write).error(),
              DeviceError::NoMedium);
    EXPECT_EQ(RawVolume::Open(testsupport::CurrentDriveMap(), '?', VolumeAccess::Read).error(),
              DeviceError::Invalid);
}

}  // namespace
