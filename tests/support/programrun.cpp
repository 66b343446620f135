/*
 * Runs a program as a child process in a given folder, follows it through the log that receives
 * its standard error, and ends it by signal. Start forks and waits for the start-up line; the log
 * queries reread the whole file each time. Running, Stop, Kill and the destructor first ask
 * Reaped, which remembers the child's end, because a pid may belong to another process once it has
 * been waited for.
 */
#include "tests/support/programrun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/testsupport.h"

namespace e2etest {
namespace {

// A guard against a hang, not a measure of speed.
constexpr int kPatienceMs = 90000;
constexpr int kPollMs = 20;

void RunChild(const std::string& folder, const std::string& binary) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    // dup2 does not copy O_CLOEXEC, so descriptors 0 to 2 survive the exec while these two
    // originals close.
    const int log = open("zelvan.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
}

}  // namespace

std::string ProgramPath() {
    const char* path = std::getenv("ZLV_TEST_BIN");
    return path != nullptr ? path : "";
}

Program::Program(std::string folder) : m_folder(std::move(folder)) {}

Program::~Program() {
    if (m_pid <= 0 || Reaped()) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool Program::Reaped() const {
    // With WNOHANG, waitpid returns 0 while the child still runs; its own pid means that it ended
    // and m_status is filled.
    if (!m_ended && m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
    return m_ended;
}

bool Program::Start() {
    const std::string binary = ProgramPath();
    m_pid = fork();
    if (m_pid == 0) RunChild(m_folder, binary);
    return m_pid > 0 && WaitFor("Zelvan 起動中");
}

bool Program::Running() const {
    return m_pid > 0 && !Reaped();
}

void Program::Kill() {
    if (m_pid <= 0 || Reaped()) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
    m_ended = true;
}

bool Program::Stop() {
    if (m_pid <= 0) return false;
    if (!Reaped()) kill(m_pid, SIGTERM);
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
        // Death by the signal itself is not a normal exit and gives false.
        if (Reaped()) return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

std::string Program::Log() const {
    return testsupport::ReadFile(m_folder + "/zelvan.log");
}

std::vector<std::string> Program::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int Program::Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

bool Program::WaitFor(const std::string& text, int times) const {
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
        if (Count(text) >= times) return true;
        // The program may print its last lines and end between the count and this check, so the
        // log is counted once more.
        if (!Running()) return Count(text) >= times;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

}  // namespace e2etest
