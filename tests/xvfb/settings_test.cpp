// The settings dialog in the real window under Xvfb, driven with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/xvfb/xserver.h"
#include "tests/xvfb/xwindows.h"

namespace xvfbtest {
namespace {

constexpr int kMainWidth = 362, kMainHeight = 267;
constexpr int kDialogWidth = 248, kDialogHeight = 183;
constexpr const char* kDialogTitle = "^基本動作設定$";
constexpr const char* kBoxTitle = "^Zelvan$";

class SettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "mkfs.fat", "mcopy"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
        }
        if (std::getenv("ZLV_TEST_BIN") == nullptr) {
            GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
        }
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        program = std::make_unique<WindowedProgram>(*server, dir.path());
    }
    // With ZLV_SCREENSHOT_DIR set, the screen as it is now goes there as name.png.
    void Screenshot(const std::string& name) {
        const char* folder = std::getenv("ZLV_SCREENSHOT_DIR");
        if (folder == nullptr || !testsupport::HaveCommand("import")) return;
        const std::string file = std::string(folder) + "/" + name + ".png";
        testsupport::Run(server->On("import -window root " + testsupport::Quote(file)));
    }
    // Guards against a hang; false when it never happened.
    template <class Condition>
    static bool WaitForFolder(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Key(const std::string& window, const std::string& key) {
        ASSERT_TRUE(Xdotool(*server, "windowfocus --sync " + window));
        ASSERT_TRUE(Xdotool(*server, "key --clearmodifiers " + key));
    }
    void Click(const std::string& window, int x, int y) {
        ASSERT_TRUE(ClickAtUnits(*server, window, x, y, kDialogWidth, kDialogHeight));
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowedProgram> program;
};

// A card arrives while the dialog is open: its backup runs nested, the window
// comes to the front and the dialog stays above it. Then the delete option is
// set and refused again in the real question; the other boxes and the typed
// root are taken, the root made at once and everything saved soon after.
TEST_F(SettingsWindow, TheButtonsDialogChangesTheOptionsAndTheRoot) {
    e2etest::WriteSettings(dir.path(), {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    const e2etest::Card card = e2etest::MakeCard(dir / "card.img", 0x00004444, "NESTED");
    ASSERT_TRUE(program->Start()) << program->Log();
    ASSERT_TRUE(
        ClickAtUnits(*server, program->Window(), 291, 261, kMainWidth, kMainHeight));  // 基本設定
    const std::string dialog = WaitForWindow(*server, kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << program->Log();
    Screenshot("settings-opened");
    e2etest::ReplaceDrive(dir.path(), 'E', card.image);
    ASSERT_TRUE(WaitForFolder([&] {
        const auto trees = e2etest::FileBackupsOf(dir / "BACKUP", card, 'E');
        return trees.size() == 1 &&
               e2etest::CompareTree(card.image, trees[0], dir / "extract").empty();
    })) << program->Log();
    EXPECT_TRUE(StackedAbove(*server, dialog, program->Window()));
    Click(dialog, 14, 26);   // イメージバックアップ(ZVK)を行う: off
    Click(dialog, 12, 128);  // 起動時最小化: on
    Click(dialog, 12, 140);  // シリアルフィルタを使用: on
    Click(dialog, 81, 57);   // ファイルバックアップ後ファイルを削除: the question
    const std::string question = WaitForWindow(*server, kBoxTitle);
    ASSERT_FALSE(question.empty()) << program->Log();
    Screenshot("settings-question");
    Key(question, "Escape");                                                 // Cancel
    const std::string undone = WaitForWindow(*server, kBoxTitle, question);  // 設定を解除しました
    ASSERT_FALSE(undone.empty()) << program->Log();
    Screenshot("settings-undone");
    Key(undone, "Return");
    ASSERT_TRUE(WaitForNoWindow(*server, kBoxTitle));
    const std::string root = dir / "typed/root";
    Click(dialog, 120, 95);  // the root's edit
    Key(dialog, "ctrl+a");
    ASSERT_TRUE(Xdotool(*server, "type --delay 5 " + testsupport::Quote(root + "/")));
    Screenshot("settings-changed");
    ASSERT_FALSE(std::filesystem::exists(root));
    Click(dialog, 216, 169);  // 設定
    ASSERT_TRUE(WaitForNoWindow(*server, kDialogTitle)) << program->Log();
    EXPECT_TRUE(std::filesystem::is_directory(root)) << "made when 設定 closed the dialog";
    // Saved once taken, before any exit.
    EXPECT_TRUE(WaitForFolder(
        [&] { return testsupport::IniKeys(dir / "ZVL12.ini").count("DEFDIR") == 1; }));
    EXPECT_EQ(testsupport::IniKeys(dir / "ZVL12.ini").at("DEFDIR"), root);
    Key(program->Window(), "Escape");
    ASSERT_TRUE(program->WaitForExit()) << program->Log();
    const auto keys = testsupport::IniKeys(dir / "ZVL12.ini");
    EXPECT_EQ(keys.at("DOIMAGE"), "1");
    EXPECT_EQ(keys.at("DOFILE"), "1");
    EXPECT_EQ(keys.at("MOVE"), "0");
    EXPECT_EQ(keys.at("STARTMIN"), "1");
    EXPECT_EQ(keys.at("SERIALFILTER"), "1");
    EXPECT_EQ(keys.at("DEFDIR"), root);
}

}  // namespace
}  // namespace xvfbtest
