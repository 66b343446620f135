// Writes to the raw device of a card that a file system has mounted: fusefat
// as a block device mount of a loop device, which udisks2 sees as it sees a
// desktop's mount. Where udisks2 runs the user may have it unmounted first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backup/recoverytexts.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/dialogs/opsrun.h"
#include "tests/dialogs/volumecheck.h"
#include "tests/support/fusemount.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/udisks/udisksservices.h"

namespace {

namespace fs = std::filesystem;
namespace texts = recoverytexts;
using recoverytest::kE;
using recoverytest::Scene;
using testsupport::Quote;

constexpr UINT kUnmountType = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
constexpr uint64_t kCardKiB = 16384;
constexpr const char* kUnmountFailed =
    "マウントを解除できませんでした。何も書き込んでいません\r\n他のプログラムが使用中です";

std::string UnmountQuestion(const std::string& folder) {
    return folder + " にマウントされています。\r\nマウントを解除して書き込みますか？";
}

bool IsMounted(const std::string& folder) {
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.find(" " + folder + " ") != std::string::npos) return true;
    }
    return false;
}

// Drive E: is the mounted card; the services run when the test asks for them.
class MountedCard : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy", "minfo", "mlabel", "fsck.fat", "cmp"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // Without them too: a system bus already there would answer for udisks2.
        if (const std::string why = udiskstest::ServicesUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    void Mount(bool withUdisks, bool blockDevice = true) {
        if (withUdisks) {
            services = std::make_unique<udiskstest::Services>();
            ASSERT_TRUE(services->up());
        }
        scene = std::make_unique<Scene>(kCardKiB, kCardKiB, false);
        mount = std::make_unique<testsupport::FuseMount>(
            scene->drive->image(), Folder(), testsupport::FuseVolume::WholeDevice, blockDevice);
        testsupport::LinkDrive(scene->dir.path(), 'E', mount->device());
        if (withUdisks) {
            testsupport::RunChecked("udevadm settle -t 10");
            if (blockDevice) {
                ASSERT_TRUE(udiskstest::WaitUntil(
                    [this] { return udiskstest::UdisksListsMount(mount->device(), Folder()); }));
            }
        }
        // fusefat may touch the volume as it mounts; what it has then is the card.
        fs::copy_file(scene->drive->image(), scene->before, fs::copy_options::overwrite_existing);
    }

    std::string Folder() const { return scene->dir / "mnt"; }

    // The card, once nothing has it mounted, holds the image it was recovered from.
    void ExpectRecovered() {
        EXPECT_FALSE(IsMounted(Folder()));
        EXPECT_TRUE(recoverytest::Same(scene->source, scene->drive->image()));
        EXPECT_EQ(opstest::FsckFindings(scene->drive->image()), "");
    }

    // The drive operations dialog on E:, its button `id` clicked.
    opstest::OpsOutcome Click(int id, const std::function<void(CDriveOpsDlg&)>& fill) {
        testsupport::ScopedChdir here(scene->dir.path());
        return opstest::RunDriveOps({kE, Scene::kTargetSerial, 0, {}}, [&](CDriveOpsDlg& d) {
            fill(d);
            opstest::Click(d, id);
            opstest::Click(d, 2);
        });
    }

    // Declared first, so the mount goes before the services do.
    std::unique_ptr<udiskstest::Services> services;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<testsupport::FuseMount> mount;
};

TEST_F(MountedCard, WithoutUdisksTheRecoveryIsRefusedNamingTheMountPoint) {
    ASSERT_NO_FATAL_FAILURE(Mount(false));
    const recoverytest::Outcome o = recoverytest::Recover(scene->Ask({IDOK, IDOK}));
    EXPECT_EQ(
        o.Boxes(),
        (std::vector<std::string>{texts::OpenFailed(kE, Folder() + " にマウントされています")}));
    EXPECT_EQ(o.BoxTypes(), (std::vector<UINT>{MB_OK}));
    EXPECT_TRUE(IsMounted(Folder()));
    EXPECT_TRUE(scene->Untouched());
}

// The question comes once the image is chosen, before the recovery's own questions.
TEST_F(MountedCard, RecoveryCancelledAtTheUnmountQuestionLeavesTheCardMounted) {
    ASSERT_NO_FATAL_FAILURE(Mount(true));
    const recoverytest::Outcome o = recoverytest::Recover(scene->Ask({IDCANCEL}));
    ASSERT_TRUE(o.request.has_value());
    EXPECT_EQ(o.Boxes(), (std::vector<std::string>{UnmountQuestion(Folder())}));
    EXPECT_EQ(o.BoxTypes(), (std::vector<UINT>{kUnmountType}));
    EXPECT_TRUE(o.positions.empty());
    EXPECT_TRUE(IsMounted(Folder()));
    EXPECT_TRUE(scene->Untouched());
}

TEST_F(MountedCard, RecoveryUnmountsThroughUdisksThenWrites) {
    ASSERT_NO_FATAL_FAILURE(Mount(true));
    const recoverytest::Outcome o = recoverytest::Recover(scene->Ask({IDOK, IDOK}));
    EXPECT_EQ(o.Boxes(), (std::vector<std::string>{UnmountQuestion(Folder()), texts::kFinalQuestion,
                                                   texts::kFinished}));
    EXPECT_EQ(o.BoxTypes().front(), kUnmountType);
    ExpectRecovered();
}

// udisks2 cannot unmount: a program has a file open there, or the mount is
// none that udisks2 manages (a plain FUSE mount).
struct Refusal {
    const char* name;
    bool blockDevice;
    bool holdFile;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class UnmountRefused : public MountedCard, public testing::WithParamInterface<Refusal> {};

TEST_P(UnmountRefused, TheBoxSaysWhyAndNothingIsWritten) {
    ASSERT_NO_FATAL_FAILURE(Mount(true, GetParam().blockDevice));
    int held = -1;
    if (GetParam().holdFile) {
        held = open((Folder() + "/DATA.BIN").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
    }
    const recoverytest::Outcome o = recoverytest::Recover(scene->Ask({IDOK, IDOK}));
    if (held >= 0) close(held);
    EXPECT_EQ(o.Boxes(), (std::vector<std::string>{UnmountQuestion(Folder()), kUnmountFailed}));
    EXPECT_EQ(o.BoxTypes(), (std::vector<UINT>{kUnmountType, MB_OK}));
    EXPECT_TRUE(IsMounted(Folder()));
    EXPECT_TRUE(scene->Untouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnmountRefused,
                         testing::Values(Refusal{"FileOpenOnTheMount", true, true},
                                         Refusal{"MountUdisksDoesNotManage", false, false}),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return info.param.name;
                         });

// The serial and the label write from the drive operations dialog.
struct DialogWrite {
    const char* name;
    int button;
    std::function<void(CDriveOpsDlg&)> fill;
    std::vector<std::string> asksFirst;  // the boxes before the unmount question
    std::string done;                    // the box once written
    std::function<void(const std::string& image)> expectWritten;
};

const std::string kSerialQuestion =
    "ボユームシリアル番号を 'CAFE-F00D' へ変更してもよろしいですか？\r\n\r\n"
    "※書込み後の取消はできません。\r\n"
    "書き込み途中に不具合などがあると論理フォーマットが破損することがありますので、\r\n"
    "あからじめバックアップを取っておいてください。\r\n\r\n本当に書き込みますか？";

const DialogWrite kDialogWrites[] = {
    {"Serial",
     1006,
     [](CDriveOpsDlg& d) {
         d.m_newUpper.SetWindowText("CAFE");
         d.m_newLower.SetWindowText("F00D");
     },
     {kSerialQuestion},
     "ボリュームシリアルを書き込みました。",
     [](const std::string& image) { EXPECT_EQ(opstest::MinfoSerial(image), "CAFEF00D"); }},
    {"Label",
     1007,
     [](CDriveOpsDlg& d) { d.m_newLabel.SetWindowText("UNMOUNTED"); },
     {},
     "ボリューム名を変更しました",
     [](const std::string& image) {
         // fusefat leaves the FAT's clean bit as mtools would not.
         const testsupport::CommandResult label =
             testsupport::Run("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + Quote(image) + " ::");
         EXPECT_NE(label.output.find("Volume label is UNMOUNTED"), std::string::npos)
             << label.output;
     }},
};

void PrintTo(const DialogWrite& w, std::ostream* os) {
    *os << w.name;
}

class DialogUnmount : public MountedCard, public testing::WithParamInterface<DialogWrite> {};

TEST_P(DialogUnmount, CancelLeavesTheCardMountedAndUnwritten) {
    ASSERT_NO_FATAL_FAILURE(Mount(true));
    const DialogWrite& w = GetParam();
    testsupport::ScopedScript script;
    for (size_t i = 0; i < w.asksFirst.size(); ++i) script.script.AnswerBox(IDOK);
    script.script.AnswerBox(IDCANCEL);
    EXPECT_EQ(Click(w.button, w.fill).written, 0);
    std::vector<std::string> boxes = w.asksFirst;
    boxes.push_back(UnmountQuestion(Folder()));
    EXPECT_EQ(script.script.Boxes(), boxes);
    EXPECT_EQ(script.script.shown().back().type, kUnmountType);
    EXPECT_TRUE(IsMounted(Folder()));
    EXPECT_TRUE(scene->Untouched());
}

TEST_P(DialogUnmount, OkUnmountsThroughUdisksThenWrites) {
    ASSERT_NO_FATAL_FAILURE(Mount(true));
    const DialogWrite& w = GetParam();
    testsupport::ScopedScript script;
    for (size_t i = 0; i <= w.asksFirst.size(); ++i) script.script.AnswerBox(IDOK);
    EXPECT_EQ(Click(w.button, w.fill).written, 1);
    std::vector<std::string> boxes = w.asksFirst;
    boxes.push_back(UnmountQuestion(Folder()));
    boxes.push_back(w.done);
    EXPECT_EQ(script.script.Boxes(), boxes);
    EXPECT_FALSE(IsMounted(Folder()));
    w.expectWritten(scene->drive->image());
    EXPECT_EQ(opstest::FsckFindings(scene->drive->image()), "");
}

INSTANTIATE_TEST_SUITE_P(Writes, DialogUnmount, testing::ValuesIn(kDialogWrites),
                         [](const testing::TestParamInfo<DialogWrite>& info) {
                             return info.param.name;
                         });

}  // namespace
