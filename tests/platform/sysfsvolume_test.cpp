// Where the kernel's reading of a loop device in sysfs puts its volume, for a
// user who may not open the device: where the image's table says, as lsblk
// names the partition.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/block/sysfs.h"
#include "platform/block/sysfsvolume.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

namespace {

using testsupport::Quote;

constexpr uint64_t kImageSectors = 81920;

struct TableCase {
    const char* name;
    const char* table;  // an sfdisk script; empty for none
    uint64_t start;     // sectors of the volume's window
    uint64_t sectors;
    int partition;  // the one that is the volume; 0 for the device itself
};

class SysfsVolumeTest : public ::testing::TestWithParam<TableCase> {};

// The partition's device number as lsblk tells it, once the kernel shows it.
uint64_t PartitionDevice(const std::string& loop, int partition) {
    const std::string name = loop.substr(loop.rfind('/') + 1) + "p" + std::to_string(partition);
    for (int tries = 0; tries < 20; ++tries) {
        std::istringstream lines(testsupport::Run("lsblk -rno NAME,MAJ:MIN " + Quote(loop)).output);
        std::string part, numbers;
        while (lines >> part >> numbers) {
            if (part == name) return platform::ParseDeviceNumber(numbers);
        }
        // The kernel's scan at attach time has been seen to add nothing.
        testsupport::Run("partx -a " + Quote(loop) + " 2>/dev/null; partx -u " + Quote(loop) +
                         " 2>/dev/null");
        usleep(100000);
    }
    return 0;
}

TEST_P(SysfsVolumeTest, IsWhereTheTableSays) {
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const TableCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string image = dir / "disk.img";
    testsupport::MakeEmptyImage(image, kImageSectors * 512);
    if (*c.table != '\0') testsupport::WritePartitionTable(image, c.table);
    testsupport::LoopDevice loop(image, true);
    struct stat st {};
    ASSERT_EQ(stat(loop.path().c_str(), &st), 0);
    const uint64_t volume =
        c.partition == 0 ? st.st_rdev : PartitionDevice(loop.path(), c.partition);
    ASSERT_NE(volume, 0u);

    const std::optional<platform::SysfsVolume> found = platform::SysfsVolumeOf(st.st_rdev);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->device, volume);
    EXPECT_EQ(found->offset, c.start * 512);
    EXPECT_EQ(found->length, c.sectors * 512);
    EXPECT_EQ(found->sectorSize, 512u);
    // A partition named itself is its own whole window.
    const std::optional<platform::SysfsVolume> own = platform::SysfsVolumeOf(volume);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->device, volume);
    EXPECT_EQ(own->offset, c.partition == 0 ? c.start * 512 : 0u);
    EXPECT_EQ(own->length, c.sectors * 512);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SysfsVolumeTest,
    ::testing::Values(
        TableCase{"NoTable", "", 0, kImageSectors, 0},
        TableCase{"FirstPartition",
                  "label: dos\nstart=2048, size=20480, type=6\nstart=30720, size=20480, type=6\n",
                  2048, 20480, 1},
        TableCase{"LogicalBehindAnExtended",
                  "label: dos\nstart=2048, size=61440, type=5\nstart=4096, size=20480, type=6\n",
                  4096, 20480, 5},
        TableCase{"Gpt", "label: gpt\nstart=2048, size=20480\n", 2048, 20480, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysfsVolume, NoSuchDeviceIsNothing) {
    EXPECT_FALSE(platform::SysfsVolumeOf(makedev(4095, 1048575)).has_value());
    EXPECT_FALSE(platform::SysfsVolumeOf(0).has_value());
}

}  // namespace
