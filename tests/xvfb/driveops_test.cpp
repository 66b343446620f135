// The drive operations dialog in the real window under Xvfb, driven with
// xdotool as a user would.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/xvfb/xserver.h"
#include "tests/xvfb/xwindows.h"

namespace xvfbtest {
namespace {

using e2etest::Card;

constexpr const char* kCaption = "個別ドライブ処理";
constexpr int kE = 4, kN = 13;

struct Size {
    int width = 0, height = 0;
};

// Whether a file was opened since the watch was made.
class OpenWatch {
  public:
    explicit OpenWatch(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_ready(m_fd >= 0 && inotify_add_watch(m_fd, path.c_str(), IN_OPEN) >= 0) {}
    ~OpenWatch() {
        if (m_fd >= 0) close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Ready() const { return m_ready; }
    bool Seen() const {
        alignas(inotify_event) char events[4096];
        return m_ready && read(m_fd, events, sizeof events) > 0;
    }

  private:
    int m_fd;
    bool m_ready;
};

class DriveOpsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "mkfs.fat", "mcopy", "mkntfs", "import"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
        }
        if (std::getenv("ZLV_TEST_BIN") == nullptr) {
            GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
        }
        card = e2etest::MakeCard(dir / "card.img", 0x1A2B003C, "CAMERA");
        testsupport::LinkDrive(dir.path(), 'E', card.image);
        e2etest::MakeNtfsImage(dir / "ntfs.img", "WINDOWS");
        testsupport::LinkDrive(dir.path(), 'N', dir / "ntfs.img");
        e2etest::WriteSettings(dir.path(), {{"DOIMAGE", "1"}, {"DOFILE", "1"}});
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        program = std::make_unique<WindowedProgram>(*server, dir.path());
        ASSERT_TRUE(program->Start()) << program->Log();
    }
    void TearDown() override {
        if (!program || !program->Running()) return;
        EXPECT_TRUE(program->EndWithEscape()) << program->Log();
    }

    testsupport::CommandResult X(const std::string& args) {
        return testsupport::Run(server->On("xdotool " + args));
    }
    void Xdotool(const std::string& args) {
        const testsupport::CommandResult r = X(args);
        ASSERT_EQ(r.status, 0) << args << ": " << r.output;
    }
    // The visible window whose whole name is `name`; empty when none shows in time.
    // The visible window whose whole name is `name`, now; empty when none shows.
    std::string Shown(const std::string& name) {
        const testsupport::CommandResult r =
            X("search --onlyvisible --name " + testsupport::Quote("^" + name + "$"));
        return r.status == 0 ? r.output.substr(0, r.output.find('\n')) : "";
    }
    // The same, waited for; empty when none shows in time.
    std::string WaitForWindow(const std::string& name) {
        std::string id;
        WaitUntil([&] { return !(id = Shown(name)).empty(); });
        return id;
    }
    bool Visible(const std::string& name) { return !Shown(name).empty(); }
    Size SizeOf(const std::string& window) {
        const testsupport::CommandResult r = X("getwindowgeometry --shell " + window);
        Size s;
        std::istringstream in(r.output);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("WIDTH=", 0) == 0) s.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) s.height = std::stoi(line.substr(7));
        }
        return s;
    }
    // Rows of 18 pixels below a header of 22 in the fonts the tests run with.
    void DoubleClickRow(int row) {
        Xdotool("mousemove --window " + program->Window() + " 90 " + std::to_string(31 + 18 * row) +
                " click --repeat 2 --delay 80 1");
    }
    // Clicks the middle of a control of the dialog, given in its 330 x 218 dialog units.
    void ClickInDialog(const std::string& dialog, int x, int y, int cx, int cy) {
        const Size s = SizeOf(dialog);
        ASSERT_GT(s.width, 0);
        Xdotool("mousemove --window " + dialog + " " +
                std::to_string(s.width * (x + cx / 2) / 330) + " " +
                std::to_string(s.height * (y + cy / 2) / 218) + " click 1");
    }
    std::string OpenDialogOnE() {
        std::string dialog;
        ActUntil([&] { DoubleClickRow(kE); }, [&] { return !(dialog = Shown(kCaption)).empty(); });
        return dialog;
    }
    std::string Root() const { return dir / "BACKUP"; }

    testsupport::TempDir dir;
    Card card;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowedProgram> program;
};

// The screenshot is kept for a person to look at.
TEST_F(DriveOpsWindow, DoubleClickOnRowEOpensTheDialog) {
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    const Size s = SizeOf(dialog);
    EXPECT_GT(s.width, 330);
    EXPECT_GT(s.height, 218);
    // In the test's working folder, so that runs side by side keep their own.
    EXPECT_TRUE(SettledScreenshot(*server, "zelvan-driveops-dialog.png"));
    ClickInDialog(dialog, 288, 199, 35, 11);  // 設定終了
    EXPECT_TRUE(WaitUntil([&] { return !Visible(kCaption); }));
}

// From the keyboard alone: the list takes the focus, row E becomes current,
// and Enter, or the menu key and its one entry, opens the dialog.
class DriveOpsKeys : public DriveOpsWindow, public testing::WithParamInterface<const char*> {};

TEST_P(DriveOpsKeys, OpenTheDialogOnRowE) {
    const std::string keys = GetParam();
    Xdotool("windowfocus --sync " + program->Window());
    // From the exit button, the first tab stop, to the list.
    Xdotool("key --clearmodifiers --delay 100 Tab Home Down Down Down Down");
    Xdotool("key --clearmodifiers " + keys);
    if (keys == "Menu") {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Xdotool("key --clearmodifiers o");
    }
    const std::string dialog = WaitForWindow(kCaption);
    ASSERT_FALSE(dialog.empty()) << program->Log();
    Xdotool("windowfocus --sync " + dialog);
    Xdotool("key --clearmodifiers Escape");
    EXPECT_TRUE(WaitUntil([&] { return !Visible(kCaption); }));
}

INSTANTIATE_TEST_SUITE_P(Keys, DriveOpsKeys, testing::Values("Return", "Menu"));

// A device change raises the main window; the dialog it blocks stays above it.
TEST_F(DriveOpsWindow, ADeviceChangeLeavesTheDialogOnTop) {
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    // The program reads the new drive as it handles the change, after it has
    // brought its windows to the front: the first open of a fresh image says so.
    std::filesystem::copy_file(dir / "ntfs.img", dir / "x.img");
    const OpenWatch opened(dir / "x.img");
    ASSERT_TRUE(opened.Ready());
    e2etest::ReplaceDrive(dir.path(), 'X', dir / "x.img");
    ASSERT_TRUE(WaitUntil([&] { return opened.Seen(); }));
    testsupport::CommandResult tree;
    const auto dialogAbove = [&] {
        tree = testsupport::Run(server->On("xwininfo -root -children"));  // top first
        const size_t ops = tree.output.find(kCaption);
        const size_t main = tree.output.find("\"Zelvan Drive 2003 ver 1.0.0\"");
        return ops != std::string::npos && main != std::string::npos && ops < main;
    };
    EXPECT_TRUE(WaitUntil(dialogAbove)) << tree.output;
    ClickInDialog(dialog, 288, 199, 35, 11);  // 設定終了
    EXPECT_TRUE(WaitUntil([&] { return !Visible(kCaption); }));
}

// Other programs' loop devices come and go all the time on a busy machine;
// none of it is a device change of ours, so the windows are left where they
// are: the main window, put over the dialog here, stays over it.
TEST_F(DriveOpsWindow, AnotherProgramsLoopDeviceRaisesNothing) {
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    Xdotool("windowraise " + program->Window());
    ASSERT_TRUE(WaitUntil([&] { return StackedAbove(*server, program->Window(), dialog); }));
    testsupport::MakeFatImage(dir / "other.img", 1440, 12, 0x0D0D0D0D, "OTHER");
    for (int round = 0; round < 3; ++round) {
        const testsupport::LoopDevice other(dir / "other.img");
        ASSERT_FALSE(other.path().empty());
    }
    EXPECT_TRUE(HoldsFor(std::chrono::seconds(2), [&] {
        return StackedAbove(*server, program->Window(), dialog);
    })) << "the windows were brought to the front";
    ClickInDialog(dialog, 288, 199, 35, 11);  // 設定終了
    EXPECT_TRUE(WaitUntil([&] { return !Visible(kCaption); }));
}

TEST_F(DriveOpsWindow, ImageBackupMakesAnImage) {
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    ClickInDialog(dialog, 7, 54, 66, 14);  // Image Backup
    EXPECT_TRUE(WaitUntil([&] { return !Visible(kCaption); }));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> images = e2etest::ImagesOf(Root(), card);
        return images.size() == 1 && e2etest::CompareImage(images[0], card.image).empty();
    })) << program->Log();
}

TEST_F(DriveOpsWindow, FileBackupMakesTheTree) {
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    ClickInDialog(dialog, 7, 69, 66, 14);  // File Backup
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> trees = e2etest::FileBackupsOf(Root(), card, 'E');
        return trees.size() == 1 &&
               e2etest::CompareTree(card.image, trees[0], dir / "extract").empty();
    })) << program->Log();
}

// The recovery's first step is its open-file dialog, once the dialog has gone.
TEST_F(DriveOpsWindow, RecoveryRunsAfterTheDialogHasClosed) {
    const std::string dialog = OpenDialogOnE();
    ASSERT_FALSE(dialog.empty()) << program->Log();
    ClickInDialog(dialog, 7, 28, 66, 14);  // Recovery
    const std::string chooser = WaitForWindow("Open ZVK File");
    ASSERT_FALSE(chooser.empty()) << program->Log();
    EXPECT_FALSE(Visible(kCaption));
    Xdotool("windowfocus --sync " + chooser);
    Xdotool("key --clearmodifiers Escape");
    const std::string box = WaitForWindow("Zelvan");
    ASSERT_FALSE(box.empty());
    Xdotool("windowfocus --sync " + box);
    Xdotool("key --clearmodifiers Return");
}

TEST_F(DriveOpsWindow, NtfsRowShowsTheMessageInstead) {
    DoubleClickRow(kN);
    const std::string box = WaitForWindow("Zelvan");
    ASSERT_FALSE(box.empty()) << program->Log();
    EXPECT_TRUE(SettledScreenshot(*server, "zelvan-driveops-ntfs.png"));
    EXPECT_FALSE(Visible(kCaption));
    Xdotool("windowfocus --sync " + box);
    Xdotool("key --clearmodifiers Return");
    EXPECT_TRUE(WaitUntil([&] { return !Visible("Zelvan"); }));
}

}  // namespace
}  // namespace xvfbtest
