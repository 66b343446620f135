// The real program on a loop device, as root, as a user whom the package's
// polkit rule lets open it through udisks2 (nobody in group zelvan), and as
// a user without that right, on a system bus, polkitd and udisksd of the
// test's own. The backups run on arrival in the real program; the recovery
// and the serial and label writes are chosen in the drive operations dialog
// of the main window, in this test program started again as that user.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backup/recoverytexts.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/e2e/fixture.h"
#include "tests/support/loopedwindow.h"
#include "tests/support/modalcontrols.h"
#include "tests/support/modalwindow.h"
#include "tests/support/posttoloop.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/volumemedia.h"
#include "tests/support/windowdriver.h"
#include "tests/udisks/udisksservices.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

enum class Who { Root, WithRule, Without };
enum class Work { ImageBackup, FileBackup, Move, Recovery, Serial, Label };

struct RightsCase {
    const char* name;
    Work work;
    Who who;
};

void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << c.name;
}

// Done in the drive operations dialog, not on arrival.
bool InWindow(Work work) {
    return work == Work::Recovery || work == Work::Serial || work == Work::Label;
}

constexpr uint32_t kCardSerial = 0x10170006, kImageSerial = 0x20260001;
constexpr const char* kNewLabelText = "RIGHTSNEW";
const std::string kMtools = "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 ";
const std::string kMoved = "3 個のファイルをカードから移動しました";
constexpr int kD = 'D' - 'A';
// What the started-again test program is to do, where, and where it tells the boxes.
constexpr const char* kWorkVar = "ZLV_RIGHTS_WORK";
constexpr const char* kImageVar = "ZLV_RIGHTS_IMAGE";
constexpr const char* kBoxesVar = "ZLV_RIGHTS_BOXES";
constexpr const char* kBoxEnd = "<end of box>";
constexpr const char* kCaption = "個別ドライブ処理";

std::string Lf(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    return text;
}

// The box's text and the notice for a user without the right name it and the device.
::testing::AssertionResult NamesTheMissingRight(const std::string& text,
                                                const std::string& device) {
    if (text.find("アクセス権がありません (" + device + ")") != std::string::npos &&
        text.find("zelvan グループ") != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no missing right named in: " << text;
}

std::string Trimmed(std::string text) {
    text = Lf(std::move(text));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool KernelMountsFat() {
    return testsupport::Run("modprobe -q vfat 2>/dev/null; grep -qw vfat /proc/filesystems")
               .status == 0;
}

std::string CardListing(const std::string& image) {
    return testsupport::Run(kMtools + "mdir -/ -b -i " + Quote(image) + " ::/").output;
}

class Rights : public ProgramTest, public ::testing::WithParamInterface<RightsCase> {
  protected:
    void SetUp() override;
    void TearDown() override {
        removable.reset();
        loop.reset();
        services.reset();
    }

    // What runs `binary` as the row's user.
    std::string AsTheUser(const std::string& binary);
    // The headless program backs up the card as it arrives in ticked D:.
    void RunOnArrival();
    // The row's work done on D: in the window by this test program started
    // again as the row's user: the boxes shown, in order.
    std::vector<std::string> InDialogAsTheUser();
    void ExpectOutcome();
    void ExpectUntouched();
    // The headless program's notice of the missing right.
    std::string ToldLine() const;

    RightsCase row = GetParam();
    std::unique_ptr<udiskstest::Services> services;
    std::unique_ptr<testsupport::LoopDevice> loop;
    std::unique_ptr<udiskstest::SeenAsRemovable> removable;
    Card card;
    std::string before = dir / "before.img";
    std::string source = dir / "source.img";
    std::string zvk = dir / "20260102_030405.ZVK";
    std::vector<std::string> boxes;
};

void Rights::SetUp() {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (const std::string why = udiskstest::ServicesUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "/usr/bin/setpriv is not installed";
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    udiskstest::PolkitView view{{ZLV_POLKIT_RULE}, {}};
    if (row.who == Who::WithRule) view.zelvanMembers = {"nobody"};
    services = std::make_unique<udiskstest::Services>(view);
    ASSERT_TRUE(services->up());
    card = MakeCard(dir / "card.img", kCardSerial, "RIGHTS");
    fs::copy_file(card.image, before);
    if (row.work == Work::Recovery) {
        MakeCard(source, kImageSerial, "SOURCE");
        recoverytest::WriteZvk(zvk, recoverytest::GeometryOfSize(fs::file_size(source)), source);
    }
    loop = std::make_unique<testsupport::LoopDevice>(card.image);
    testsupport::RunChecked("udevadm settle -t 10");
    removable = std::make_unique<udiskstest::SeenAsRemovable>(loop->path());
    ASSERT_TRUE(removable->seen());
}

std::string Rights::AsTheUser(const std::string& binary) {
    if (row.who == Who::Root) return binary;
    std::string wrapper = dir / "as-nobody";
    std::optional<unsigned> group;
    if (row.who == Who::WithRule) group = services->ZelvanGid();
    testsupport::WriteRunAsNobody(wrapper, binary, dir.path(), group);
    return wrapper;
}

void Rights::RunOnArrival() {
    const bool image = row.work == Work::ImageBackup;
    Settings({{"DRV-03", "1"},
              {"DOIMAGE", image ? "1" : "0"},
              {"DOFILE", image ? "0" : "1"},
              {"MOVE", row.work == Work::Move ? "1" : "0"}});
    const std::string binary = ProgramPath();
    setenv("ZLV_TEST_BIN", AsTheUser(binary).c_str(), 1);
    const bool up = program.Start();
    setenv("ZLV_TEST_BIN", binary.c_str(), 1);
    ASSERT_TRUE(up) << program.Log();
    ReplaceDrive(dir.path(), 'D', loop->path());
    if (row.who == Who::Without) {
        // Where the kernel can mount FAT, the files may come through a mount
        // that udisks2 makes for this user, as polkit decides; here it cannot.
        const bool throughMount = row.work != Work::ImageBackup && KernelMountsFat();
        const std::string told = "アクセス権がありません (" + loop->path() + ")";
        const auto toldOrBackedUp = [&] {
            return program.Count(told) > 0 ||
                   (throughMount && program.Count("バックアップが終了") > 0);
        };
        for (int tries = 0; tries < 600 && program.Running() && !toldOrBackedUp(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(toldOrBackedUp()) << program.Log();
        // Z: comes last: once it is looked at, D: has had its turn.
        ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    } else if (row.work == Work::Move) {
        ASSERT_TRUE(program.WaitFor(kMoved)) << program.Log();
    } else {
        ASSERT_TRUE(program.WaitFor("ドライブ 'D' のバックアップが終了しました")) << program.Log();
    }
    ASSERT_TRUE(program.Stop()) << program.Log();
}

std::vector<std::string> Rights::InDialogAsTheUser() {
    const std::string binary = AsTheUser(fs::read_symlink("/proc/self/exe"));
    testsupport::LinkDrive(dir.path(), 'D', loop->path());
    const std::string told = dir / "boxes.txt";
    const testsupport::CommandResult ran = testsupport::Run(
        "cd " + Quote(dir.path()) + " && " + kWorkVar + "=" +
        std::to_string(static_cast<int>(row.work)) + " " + kImageVar + "=" + Quote(zvk) + " " +
        kBoxesVar + "=" + Quote(told) + " " + Quote(binary) + " --gtest_filter=RightsAsTheUser.*");
    std::vector<std::string> texts;
    std::ifstream in(told);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line == kBoxEnd) {
            texts.push_back(Trimmed(text));
            text.clear();
        } else {
            text += line + "\n";
        }
    }
    if (texts.empty()) texts.push_back("no box; the test program said:\n" + ran.output);
    return texts;
}

std::string Rights::ToldLine() const {
    for (const std::string& line : program.Lines()) {
        if (line.find("アクセス権がありません") != std::string::npos) return line;
    }
    return {};
}

void Rights::ExpectUntouched() {
    EXPECT_TRUE(recoverytest::Same(before, card.image)) << "the card was written";
}

void Rights::ExpectOutcome() {
    switch (row.work) {
        case Work::ImageBackup: {
            const std::vector<std::string> images = ImagesOf(Root(), card);
            ASSERT_EQ(images.size(), 1u) << program.Log();
            EXPECT_EQ(CompareImage(images[0], before), "");
            ExpectUntouched();
            break;
        }
        case Work::FileBackup:
        case Work::Move: {
            const std::vector<std::string> trees = FileBackupsOf(Root(), card, 'D');
            ASSERT_EQ(trees.size(), 1u) << program.Log();
            EXPECT_EQ(CompareTree(before, trees[0], dir / "extract"), "");
            if (row.work == Work::FileBackup) {
                ExpectUntouched();
                break;
            }
            const std::string listed = CardListing(card.image);
            for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "メモ.txt"}) {
                EXPECT_EQ(listed.find(name), std::string::npos) << name << " left in\n" << listed;
            }
            break;
        }
        case Work::Recovery:
            EXPECT_EQ(boxes, (std::vector<std::string>{Trimmed(recoverytexts::kFinalQuestion),
                                                       Trimmed(recoverytexts::kFinished)}));
            EXPECT_TRUE(recoverytest::Same(source, card.image)) << "the card is not the image";
            break;
        case Work::Serial: {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1], "ボリュームシリアルを書き込みました。");
            // The FAT16 boot sector's volume id, little-endian.
            const testsupport::CommandResult id = testsupport::Run(
                "dd if=" + Quote(card.image) + " bs=1 skip=39 count=4 status=none | xxd -p");
            EXPECT_EQ(id.output, "0df0feca\n");
            break;
        }
        case Work::Label: {
            EXPECT_EQ(boxes, (std::vector<std::string>{"ボリューム名を変更しました"}));
            const testsupport::CommandResult label =
                testsupport::Run(kMtools + "mlabel -s -i " + Quote(card.image) + " ::");
            EXPECT_NE(label.output.find(std::string("Volume label is ") + kNewLabelText),
                      std::string::npos)
                << label.output;
            const testsupport::CommandResult blkid =
                testsupport::Run("blkid -p -o value -s LABEL " + Quote(card.image));
            EXPECT_EQ(blkid.output, std::string(kNewLabelText) + "\n");
            break;
        }
    }
}

// Whatever the rights, a card is never left damaged.
void ExpectSound(const std::string& image) {
    const testsupport::CommandResult fsck = testsupport::Run("fsck.fat -n " + Quote(image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

TEST_P(Rights, TheWorkIsDoneOrRefusedNamingTheMissingRight) {
    if (InWindow(row.work)) {
        boxes = InDialogAsTheUser();
        ASSERT_FALSE(boxes.empty());
    } else {
        ASSERT_NO_FATAL_FAILURE(RunOnArrival());
    }
    const std::string device = loop->path();
    removable.reset();
    loop.reset();
    if (row.who != Who::Without || program.Count("バックアップが終了") > 0) {
        ExpectOutcome();
    } else {
        EXPECT_TRUE(NamesTheMissingRight(InWindow(row.work) ? boxes.back() : ToldLine(), device));
        ExpectUntouched();
        ExpectNothingOf(card, 'D');
    }
    ExpectSound(card.image);
}

void WriteBoxes(const std::vector<std::string>& texts, const std::string& path) {
    std::ofstream out(path);
    for (const std::string& text : texts) out << Lf(text) << "\n" << kBoxEnd << "\n";
}

// The other side of InDialogAsTheUser: the row's user double-clicks row D:
// of the main window in the drive's folder and does the work in the dialog
// that opens; every box is answered OK.
TEST(RightsAsTheUser, DoesTheWork) {
    const char* work = std::getenv(kWorkVar);
    if (work == nullptr) GTEST_SKIP() << "runs as the table's test program started again";
    const Work asked = static_cast<Work>(std::atoi(work));
    testsupport::ScopedScript script;
    for (int i = 0; i < 3; ++i) script.script.AnswerBox(IDOK);
    script.script.AnswerPath(std::getenv(kImageVar));
    testsupport::RunMainWindow(
        [&](CMonitorDlg& window) {
            testsupport::PostToEventLoop([asked] {
                if (testsupport::ModalWindowTitle() != kCaption) return;
                if (asked == Work::Recovery) {
                    testsupport::ClickModalButton("Recovery");
                    return;
                }
                if (asked == Work::Serial) {
                    testsupport::SetModalEditText(2, "CAFE");
                    testsupport::SetModalEditText(3, "F00D");
                } else {
                    testsupport::SetModalEditText(5, kNewLabelText);
                }
                testsupport::ClickModalButtonNth("書込", asked == Work::Serial ? 0 : 1);
                testsupport::ClickModalButton("設定終了");
            });
            testsupport::DoubleClickRow(window.m_driveList, kD);
        },
        IDOK);
    WriteBoxes(script.script.Boxes(), std::getenv(kBoxesVar));
}

std::vector<RightsCase> Table() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const char* work :
             {"ImageBackup", "FileBackup", "Move", "Recovery", "Serial", "Label"}) {
            for (const char* who : {"Root", "WithTheRule", "WithoutTheRule"}) {
                all.push_back(std::string(work) + "_" + who);
            }
        }
        return all;
    }();
    std::vector<RightsCase> rows;
    for (size_t i = 0; i < names.size(); ++i) {
        rows.push_back({names[i].c_str(), static_cast<Work>(i / 3), static_cast<Who>(i % 3)});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(WorkAndUser, Rights, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
