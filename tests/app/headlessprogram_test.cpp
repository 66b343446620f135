#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/testsupport.h"

namespace {

// The program itself, started without a display in a folder with one FAT
// drive; its standard error is read until `until` appears or it goes quiet.
class HeadlessProgram {
  public:
    HeadlessProgram(const std::string& binary, const std::string& folder) {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 2);
            close(fds[0]);
            if (chdir(folder.c_str()) != 0) _exit(126);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_err = fds[0];
    }
    ~HeadlessProgram() {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0) close(m_err);
    }

    // Reads standard error until the text is seen (true) or nothing comes for a minute.
    bool ReadUntil(const std::string& text) {
        char buffer[4096];
        while (output.find(text) == std::string::npos) {
            pollfd p{m_err, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) return false;
            const ssize_t n = read(m_err, buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Asks the program to end as a service manager would; its exit status.
    int Terminate() {
        kill(m_pid, SIGTERM);
        ReadUntil(std::string(1, '\0'));  // the rest, up to the end
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output;

  private:
    pid_t m_pid = -1;
    int m_err = -1;
};

TEST(HeadlessProgram, PrintsItsStartUpBalloonAndExitsThroughTheExitCommand) {
    const char* binary = std::getenv("ZLV_TEST_BIN");
    if (binary == nullptr || !std::filesystem::exists(binary)) {
        GTEST_SKIP() << "ZLV_TEST_BIN is not set";
    }
    if (!testsupport::HaveCommand("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
    testsupport::TempDir dir;
    testsupport::MakeFatImage(dir / "card.img", 2048, 12, 0x12345678, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', dir / "card.img");
    HeadlessProgram program(binary, dir.path());
    ASSERT_TRUE(program.ReadUntil("[balloon] Zelvan: Zelvan 起動中\n")) << program.output;
    ASSERT_FALSE(std::filesystem::exists(dir / "ZVL12.ini")) << "written before the exit";
    EXPECT_EQ(program.Terminate(), 0);
    // The exit command saved the settings on the way out.
    EXPECT_TRUE(std::filesystem::exists(dir / "ZVL12.ini"));
    EXPECT_EQ(program.output.find("[box]"), std::string::npos) << program.output;
}

}  // namespace
