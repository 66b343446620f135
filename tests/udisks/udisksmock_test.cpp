// The real program as nobody, who may not read the card's device, against a
// mock of udisks2 on a bus of the test's own: the card is mounted through
// udisks2, its files are backed up and moved through the mount, only the
// mount made for the run is undone after it, and the image, which needs the
// device itself, is refused saying what the user can do.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "platform/block/mountpoints.h"
#include "tests/e2e/fixture.h"
#include "tests/exfat/exfatcard.h"
#include "tests/support/fusemount.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"
#include "tests/udisks/asnobody.h"
#include "tests/udisks/udisksmock.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

struct MockCase {
    const char* name;
    bool mountedBefore;  // the desktop mounted the card through udisks2 before
    bool image;          // the image backup is on
    bool partitioned;    // the volume is the first partition of the card
    bool exfat;          // an exFAT card, which exfat-fuse mounts
};

// Three files, one with a Japanese name, as a camera and a person leave them.
constexpr char kExfatTree[] = R"(
mkdir -p "$M/DCIM/100ZELVN"
head -c 70000 /dev/urandom > "$M/DCIM/100ZELVN/IMG_0001.JPG"
head -c 12345 /dev/urandom > "$M/DCIM/100ZELVN/IMG_0002.JPG"
head -c 300 /dev/urandom > "$M/メモ.txt"
)";

// A FAT card made with mtools, or an exFAT one filled through exfat-fuse.
Card MakeMockCard(const std::string& image, bool exfat) {
    if (!exfat) return MakeCard(image, 0x10170008, "MOCKED");
    exfattest::ExfatCard card(32, 4, "MOCKED", fs::path(image).parent_path());
    card.Fill(kExfatTree);
    return Card{card.image(), card.Serial(), "MOCKED"};
}

// diff -r of the card as it was, as mtools or exfat-fuse shows it, against the backup.
std::string CompareWithCard(const std::string& before, const std::string& tree, bool exfat,
                            const std::string& scratch) {
    if (!exfat) return CompareTree(before, tree, scratch);
    const exfattest::ExfatCard::Mount original(before, scratch);
    return testsupport::Run("diff -r " + Quote(original.folder()) + " " + Quote(tree)).output;
}

constexpr uint64_t kPartitionSector = 2048;  // where the partition starts, in sectors

// The card as a disk whose first partition holds the volume.
void MakeDisk(const std::string& volume, const std::string& disk) {
    const uint64_t sectors = fs::file_size(volume) / 512;
    testsupport::RunChecked("truncate -s " + std::to_string((kPartitionSector + sectors) * 512) +
                            " " + Quote(disk));
    testsupport::WritePartitionTable(disk, "label: dos\nstart=" + std::to_string(kPartitionSector) +
                                               ", size=" + std::to_string(sectors) + ", type=6\n");
    testsupport::RunChecked("dd if=" + Quote(volume) + " of=" + Quote(disk) + " bs=512 seek=" +
                            std::to_string(kPartitionSector) + " conv=notrunc status=none");
}

// The volume on the card, as a file of its own for the tools.
std::string VolumeOf(const std::string& card, bool partitioned, const std::string& scratch) {
    if (!partitioned) return card;
    testsupport::RunChecked("dd if=" + Quote(card) + " of=" + Quote(scratch) +
                            " bs=512 skip=" + std::to_string(kPartitionSector) + " status=none");
    return scratch;
}

class MountThroughUdisks : public ProgramTest, public ::testing::WithParamInterface<MockCase> {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = udiskstest::MockUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        mock = std::make_unique<udiskstest::UdisksMock>();
        ASSERT_TRUE(mock->up());
    }
    void TearDown() override { mock.reset(); }

    std::unique_ptr<udiskstest::UdisksMock> mock;
};

uint64_t DeviceNumberOf(const std::string& node) {
    struct stat st {};
    return stat(node.c_str(), &st) == 0 ? st.st_rdev : 0;
}

bool MountedAt(uint64_t device, const std::string& point) {
    const std::vector<std::string> points = platform::MountPointsOf(device);
    return std::find(points.begin(), points.end(), point) != points.end();
}

// The files on the card, as mtools lists them (its folders end in '/') or as
// exfat-fuse shows them. fusefat leaves FAT entry 1 as mtools does not
// expect, which fsck.fat accepts.
std::vector<std::string> FilesOn(const std::string& volume, bool exfat,
                                 const std::string& scratch) {
    std::unique_ptr<exfattest::ExfatCard::Mount> mount;
    if (exfat) mount = std::make_unique<exfattest::ExfatCard::Mount>(volume, scratch);
    const testsupport::CommandResult listed = testsupport::Run(
        exfat ? "find " + Quote(scratch) + " -type f"
              : "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mdir -/ -b -i " + Quote(volume) + " ::/");
    std::vector<std::string> files;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() != '/') files.push_back(line);
    }
    return files;
}

TEST_P(MountThroughUdisks, BacksUpAndMovesThroughTheMount) {
    const MockCase& c = GetParam();
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}, {"DOIMAGE", c.image ? "1" : "0"}});
    if (const std::string why = c.exfat ? exfattest::UnavailableReason() : ""; !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Card card = MakeMockCard(dir / "card.img", c.exfat);
    const std::string before = dir / "before.img";
    testsupport::RunChecked("cp " + Quote(card.image) + " " + Quote(before));
    const std::string disk = dir / "disk.img";
    if (c.partitioned) MakeDisk(card.image, disk);
    const std::string image = c.partitioned ? disk : card.image;
    testsupport::LoopDevice loop(image, c.partitioned);
    std::unique_ptr<testsupport::PartitionNode> partition;
    if (c.partitioned) partition = std::make_unique<testsupport::PartitionNode>(loop.path());
    // What udisks2 mounts: the volume's own block device.
    const std::string node = partition ? partition->path() : loop.path();
    const uint64_t device = DeviceNumberOf(node);
    mock->AddBlock(node);
    const std::string point = mock->MountPoint(node);
    if (c.mountedBefore) mock->Mount(node);

    ASSERT_TRUE(udiskstest::ArriveAsNobody(program, dir.path(), loop.path())) << program.Log();
    if (c.image) {
        ASSERT_TRUE(program.WaitFor("論理イメージバックアップに失敗しました。")) << program.Log();
        EXPECT_EQ(program.Count("アクセス権がありません (" + loop.path() +
                                ") | 付属の polkit 規則を入れ、zelvan グループに入ると使えます"),
                  1)
            << program.Log();
    } else {
        ASSERT_TRUE(program.WaitFor("3 個のファイルをカードから移動しました")) << program.Log();
    }
    ASSERT_TRUE(program.Stop()) << program.Log();

    // Only what the run mounted it unmounted; the image run mounted nothing.
    const bool ranMount = !c.mountedBefore && !c.image;
    EXPECT_EQ(mock->Calls(node, "Mount"), ranMount || c.mountedBefore ? 1 : 0) << program.Log();
    EXPECT_EQ(mock->Calls(node, "Unmount"), ranMount ? 1 : 0) << program.Log();
    EXPECT_EQ(MountedAt(device, point), c.mountedBefore);
    if (c.mountedBefore) mock->Unmount(node);

    const std::string volume = VolumeOf(image, c.partitioned, dir / "volume.img");
    if (c.image) {
        ExpectNothingOf(card, 'D');
        EXPECT_EQ(testsupport::Run("cmp " + Quote(before) + " " + Quote(volume)).status, 0);
        return;
    }
    // The backup is the card as it was, under the serial and label udisks2 told.
    const std::vector<std::string> trees = FileBackupsOf(Root(), card, 'D');
    ASSERT_EQ(trees.size(), 1u) << program.Log();
    EXPECT_EQ(CompareWithCard(before, trees[0], c.exfat, dir / "extract"), "");
    EXPECT_EQ(FilesOn(volume, c.exfat, dir / "after"), std::vector<std::string>());
    const testsupport::CommandResult fsck =
        testsupport::Run((c.exfat ? "fsck.exfat -n " : "fsck.fat -n ") + Quote(volume));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, MountThroughUdisks,
    ::testing::Values(MockCase{"NobodyMountedIt", false, false, false, false},
                      MockCase{"FirstPartitionOfTheCard", false, false, true, false},
                      MockCase{"MountedBeforeThroughUdisks", true, false, false, false},
                      MockCase{"ImageNeedsTheDevice", false, true, false, false},
                      MockCase{"ExfatCard", false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
