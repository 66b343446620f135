// The real program, headless, moving a card that another program holds: a
// FUSE daemon whose mount names no device, or a process with the device open.
// Nothing is deleted behind the holder.
#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/fixture.h"
#include "tests/support/fusemount.h"

namespace e2etest {
namespace {

const char* const kFiles[] = {"IMG_0001.JPG", "IMG_0002.JPG", "メモ.txt"};
const std::string kMtools = "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 ";

struct HeldCase {
    const char* name;
    bool mounted;       // a plain fusefat mount holds it; else a process of ours
    const char* moved;  // the end notice's count
    bool filesLeftOnCard;
};

class HeldCard : public ProgramTest, public ::testing::WithParamInterface<HeldCase> {};

std::string CardListing(const std::string& image) {
    return testsupport::Run(kMtools + "mdir -/ -b -i " + testsupport::Quote(image) + " ::/").output;
}

TEST_P(HeldCard, AMoveDeletesNothingBehindTheHolder) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const HeldCase& c = GetParam();
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}, {"DOIMAGE", "0"}});
    const Card card = MakeCard(dir / "card.img", 0x10170006, "HELD");
    std::unique_ptr<testsupport::FuseMount> mount;
    std::unique_ptr<testsupport::LoopDevice> loop;
    std::unique_ptr<testsupport::DeviceHolderProcess> holder;
    std::string device;
    if (c.mounted) {
        mount = std::make_unique<testsupport::FuseMount>(
            card.image, dir / "mnt", testsupport::FuseVolume::WholeDevice, false, false);
        device = mount->device();
    } else {
        loop = std::make_unique<testsupport::LoopDevice>(card.image);
        device = loop->path();
        holder = std::make_unique<testsupport::DeviceHolderProcess>(device);
    }
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', device);
    ASSERT_TRUE(program.WaitFor(c.moved)) << program.Log();
    if (holder) {
        EXPECT_EQ(program.Count("カードが使用中のため何も削除しませんでした"), 1) << program.Log();
        EXPECT_EQ(program.Count("(PID " + std::to_string(holder->pid()) + ") が使用中です"), 1)
            << program.Log();
    }
    ASSERT_TRUE(program.Stop()) << program.Log();
    ASSERT_EQ(FileBackupsOf(Root(), card, 'D').size(), 1u) << program.Log();
    mount.reset();
    holder.reset();
    loop.reset();
    const std::string listed = CardListing(card.image);
    for (const char* name : kFiles) {
        EXPECT_EQ(listed.find(name) != std::string::npos, c.filesLeftOnCard) << name << listed;
    }
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldCard,
    ::testing::Values(
        // Found through its daemon: the files leave through the mount.
        HeldCase{"PlainFuseMount", true, "3 個のファイルをカードから移動しました", false},
        HeldCase{"OpenByAProcess", false, "カードが使用中のため何も削除しませんでした", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
