// The image recovery's open-file dialog, the real Qt one, under Xvfb: this
// test program runs itself again as the dialog's process and drives it with
// xdotool as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "backup/imagerecovery.h"
#include "framework/qttranslations.h"
#include "framework/responder.h"
#include "tests/support/filedialogwatch.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

// StartDialog sets both variables in the child it forks. With either one missing,
// OpenFileDialogProcess skips itself, so an ordinary run of the whole test program does not stop
// at a dialog nobody answers.
constexpr const char* kRootVar = "ZLV_DIALOG_ROOT";
constexpr const char* kOutVar = "ZLV_DIALOG_OUT";

// The dialog's side: each listing it shows, then what it returned, one line each.
TEST(OpenFileDialogProcess, ChoosesAnImageFile) {
    const char* root = std::getenv(kRootVar);
    const char* out = std::getenv(kOutVar);
    if (root == nullptr || out == nullptr) GTEST_SKIP() << "runs as the dialog test's process";
    ASSERT_FALSE(IsHeadless());
    std::ofstream log(out);
    // As the program has them.
    const QtTranslations translations;
    // Flushed because the other process polls this file while the dialog is still open. The line
    // also decides whether that process checks for Japanese texts; it looks for "untranslated", as
    // "translated" is part of both words.
    log << (translations.loaded() ? "translated\n" : "untranslated\n") << std::flush;
    testsupport::FileDialogWatch watch([&](const testsupport::FileDialogView& view) {
        // One record runs from its "folder" line to "listing-end"; the parent cuts a listing out
        // by these two marks, so both must stay in step with the searches there.
        log << "folder " << view.folder << "\n";
        for (const std::string& name : view.names) log << "listed " << name << "\n";
        for (const std::string& text : view.texts) log << "text " << text << "\n";
        log << "listing-end\n" << std::flush;
    });
    // The real dialog answers the recovery's question.
    testsupport::ScopedWorkResponder shown(&CurrentResponder());
    testsupport::RecordingWindow window;
    const std::optional<std::string> chosen = ChooseImageFile(window, root);
    log << (chosen ? "chosen " + *chosen : std::string("cancelled")) << "\n" << std::flush;
}

class OpenFileDialog : public ::testing::Test {
  protected:
    // A skip here also skips the test body, but TearDown still runs, with no child started.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
        }
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        std::filesystem::create_directories(dir / "BACKUP/CARD/1A2B-3C4D");
        // Three spellings of the extension that must be listed, one other extension, and one name
        // with .zvk in the middle instead of at the end.
        for (const char* name : {"a.zvk", "b.ZVK", "c.Zvk", "notes.txt", "d.zvk.bak"}) {
            testsupport::WriteFile(dir / ("BACKUP/" + std::string(name)), "x");
        }
    }
    void TearDown() override {
        // Besides sparing a test that started nothing, the check matters because kill with -1
        // would signal every process the user may signal.
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }
    void StartDialog() {
        // The path of the running test program, so that the child executes the same binary.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        m_child = fork();
        if (m_child == 0) {
            setenv("DISPLAY", server->Display().c_str(), 1);
            // Without this and the xcb platform, Qt could open the dialog on the user's Wayland
            // session, where xdotool on the Xvfb display would not find it.
            unsetenv("WAYLAND_DISPLAY");
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv(kRootVar, (dir / "BACKUP").c_str(), 1);
            setenv(kOutVar, (dir / "dialog.log").c_str(), 1);
            // The filter keeps the child to the one dialog test; unfiltered, it would also run the
            // tests below, which start children of their own.
            execl(self.c_str(), self.c_str(), "--gtest_filter=OpenFileDialogProcess.*",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. Leaving with _exit keeps the child from going on as a
            // second copy of the test and from running the parent's exit handlers.
            _exit(127);
        }
    }
    // Empty until the child has created its log, so it can be polled right after the fork.
    std::string Log() const {
        return std::filesystem::exists(dir / "dialog.log")
                   ? testsupport::ReadFile(dir / "dialog.log")
                   : std::string();
    }
    // Guards against a hang; false when it never happened.
    bool WaitFor(const std::string& line) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // Searches the whole log so far, so a line written before the call counts too. A line
            // end in the text rules out longer names: "listed c.Zvk\n" does not match "listed
            // c.Zvk.old\n".
            if (Log().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    testsupport::CommandResult Xdotool(const std::string& args) const {
        return testsupport::Run(server->On("xdotool " + args));
    }
    // Blocks without a time limit, so call it once the log shows that the dialog has returned. A
    // child ended by a signal counts as failure.
    bool ChildExitedCleanly() {
        int status = 0;
        const bool ended = waitpid(m_child, &status, 0) == m_child;
        // The child has been reaped and its number may be reused; TearDown must not signal it.
        m_child = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;

  private:
    pid_t m_child = -1;
};

TEST_F(OpenFileDialog, StartsInTheBackupRootAndListsImagesInAnyCase) {
    StartDialog();
    ASSERT_TRUE(WaitFor("listed c.Zvk\n")) << Log();
    const std::string log = Log();
    // The last full listing before the choice.
    const size_t from = log.rfind("folder ", log.rfind("listed c.Zvk"));
    // For "translated\nfolder /r\nlisted c.Zvk\nlisting-end\n", from is 11 and the end mark is at
    // 34, so the 23 characters between them, the folder and its names, are kept.
    const std::string listing = log.substr(from, log.find("listing-end", from) - from);
    EXPECT_NE(listing.find("folder " + (dir / "BACKUP") + "\n"), std::string::npos) << listing;
    for (const char* name : {"a.zvk", "b.ZVK", "c.Zvk", "CARD"}) {
        EXPECT_NE(listing.find("listed " + std::string(name) + "\n"), std::string::npos)
            << name << " in\n"
            << listing;
    }
    for (const char* name : {"notes.txt", "d.zvk.bak"}) {
        EXPECT_EQ(listing.find("listed " + std::string(name) + "\n"), std::string::npos)
            << name << " in\n"
            << listing;
    }

    // Qt's own texts in Japanese where its translations are installed.
    if (log.find("untranslated\n") == std::string::npos) {
        EXPECT_NE(listing.find("text キャンセル\n"), std::string::npos) << listing;
        // Compared as whole lines: "text Open\n" does not match a longer text such as "text Open
        // ZVK File\n".
        for (const char* english : {"Cancel", "Open", "Look in:", "File name:", "Files of type:"}) {
            EXPECT_EQ(listing.find("text " + std::string(english) + "\n"), std::string::npos)
                << english << " in\n"
                << listing;
        }
    }

    const testsupport::CommandResult found =
        Xdotool("search --sync --onlyvisible --name '^Open ZVK File$'");
    ASSERT_EQ(found.status, 0) << found.output;
    // The search prints one window id per line; the first is used.
    const std::string window = found.output.substr(0, found.output.find('\n'));
    ASSERT_EQ(Xdotool("windowfocus --sync " + window).status, 0);
    // Typed without a folder, so the full path expected below also shows that the name was
    // resolved in the backup root.
    ASSERT_EQ(Xdotool("type --delay 20 b.ZVK").status, 0);
    ASSERT_EQ(Xdotool("key --clearmodifiers Return").status, 0);
    ASSERT_TRUE(WaitFor("chosen ")) << Log();
    EXPECT_NE(Log().find("chosen " + (dir / "BACKUP/b.ZVK") + "\n"), std::string::npos) << Log();
    EXPECT_TRUE(ChildExitedCleanly());
}

TEST_F(OpenFileDialog, RefusesAFileThatDoesNotExistAndCancels) {
    StartDialog();
    ASSERT_TRUE(WaitFor("listing-end")) << Log();
    const testsupport::CommandResult found =
        Xdotool("search --sync --onlyvisible --name '^Open ZVK File$'");
    ASSERT_EQ(found.status, 0) << found.output;
    const std::string window = found.output.substr(0, found.output.find('\n'));
    ASSERT_EQ(Xdotool("windowfocus --sync " + window).status, 0);
    ASSERT_EQ(Xdotool("type --delay 20 missing.zvk").status, 0);
    ASSERT_EQ(Xdotool("key --clearmodifiers Return").status, 0);
    // That nothing was chosen cannot be waited for, so the dialog gets a fixed time to react to
    // Return.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Log().find("chosen "), std::string::npos) << "a missing file was taken";
    // Whatever the dialog says about the name, Escape closes it and then the dialog.
    for (int k = 0; k < 3 && Log().find("cancelled") == std::string::npos; ++k) {
        Xdotool("key --clearmodifiers Escape");
        // Gives the child time to log "cancelled" before the loop looks again, so that a further
        // Escape is sent only if the dialog is still open.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(WaitFor("cancelled")) << Log();
    EXPECT_TRUE(ChildExitedCleanly());
}

}  // namespace
}  // namespace xvfbtest
