// The real program, headless, on a drive entry the user made to a partition
// the system uses: mounted (fusefat on a loop device) where the system's own
// file systems are, in a mount namespace of this test's own.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/fixture.h"
#include "tests/support/fusemount.h"

namespace e2etest {
namespace {

struct SystemCase {
    const char* name;
    const char* top;    // hidden under a tmpfs in the namespace, so it may be made
    const char* point;  // where the card is mounted
};

class SystemVolume : public ProgramTest, public ::testing::WithParamInterface<SystemCase> {
  protected:
    void TearDown() override {
        for (const std::string& point : m_mounted) umount2(point.c_str(), MNT_DETACH);
    }
    // A mount of the test's own, undone when the test ends.
    bool Mount(const std::string& what, const std::string& point, const char* type) {
        if (mount(what.c_str(), point.c_str(), type, 0, nullptr) != 0) return false;
        m_mounted.insert(m_mounted.begin(), point);
        return true;
    }
    std::vector<std::string> m_mounted;
};

// Files copied, nothing deleted, and the end notice says why.
TEST_P(SystemVolume, IsCopiedButNeverEmptied) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "a mount namespace needs root";
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The namespace is this test program's for the rest of its run: its mounts
    // never reach the system, and are undone when each test ends.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    Settings({{"DRV-03", "1"}, {"MOVE", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10170007, "SYSTEM");
    ASSERT_TRUE(Mount("tmpfs", GetParam().top, "tmpfs"));
    std::filesystem::create_directories(GetParam().point);
    auto mounted = std::make_unique<testsupport::FuseMount>(card.image, GetParam().point);
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'D', mounted->device());
    const std::string why = std::string("ドライブ 'D' はシステムが使用しているボリュームです（") +
                            GetParam().point + " にマウント）";
    ASSERT_TRUE(program.WaitFor(why)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_NE(program.Log().find("ファイルはコピーしましたが、何も削除していません"),
              std::string::npos)
        << program.Log();
    EXPECT_EQ(program.Count("個のファイルをカードから移動しました"), 0) << program.Log();
    const std::vector<std::string> trees = FileBackupsOf(Root(), card, 'D');
    ASSERT_EQ(trees.size(), 1u) << program.Log();
    for (const char* file : {"DCIM/100ZELVN/IMG_0001.JPG", "メモ.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(std::string(GetParam().point) + "/" + file)) << file;
        EXPECT_TRUE(std::filesystem::exists(trees[0] + "/" + file)) << file;
    }
    mounted.reset();
    TearDown();
    m_mounted.clear();
    const testsupport::CommandResult fsck =
        testsupport::Run("fsck.fat -n " + testsupport::Quote(card.image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(Points, SystemVolume,
                         ::testing::Values(SystemCase{"BootEfi", "/boot", "/boot/efi"},
                                           SystemCase{"Home", "/home", "/home"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
