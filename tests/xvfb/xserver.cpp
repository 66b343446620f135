#include "tests/xvfb/xserver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/support/testsupport.h"

namespace xvfbtest {
namespace {

// Guards against a hang, not a measure of speed.
constexpr int kPatienceMs = 60000;
constexpr int kPollMs = 50;

bool DisplayTaken(int n) {
    const std::string num = std::to_string(n);
    return access(("/tmp/.X11-unix/X" + num).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + num + "-lock").c_str(), F_OK) == 0;
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

void Silence() {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
}

}  // namespace

XServer::XServer() {
    for (int n = 71; n < 200 && m_display.empty(); ++n) {
        if (DisplayTaken(n)) continue;
        const std::string display = ":" + std::to_string(n);
        m_pid = fork();
        if (m_pid == 0) {
            Silence();
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;  // lost the race for this number: try the next
                break;
            }
            if (testsupport::Run("DISPLAY=" + display + " xdotool getdisplaygeometry").status ==
                0) {
                m_display = display;
                break;
            }
            Pause();
        }
    }
}

XServer::~XServer() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string XServer::On(const std::string& command) const {
    return "DISPLAY=" + m_display + " " + command;
}

WindowedProgram::WindowedProgram(const XServer& server, std::string folder)
    : m_server(server), m_folder(std::move(folder)) {}

WindowedProgram::~WindowedProgram() {
    if (m_pid <= 0 || !Running()) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool WindowedProgram::Start() {
    const char* binary = std::getenv("ZLV_TEST_BIN");
    m_pid = fork();
    if (m_pid == 0) {
        if (chdir(m_folder.c_str()) != 0) _exit(127);
        const int log = open("zelvan.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 2);
        setenv("DISPLAY", m_server.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string search =
        m_server.On("xdotool search --onlyvisible --name 'Zelvan Drive 2003 ver 1.0.0'");
    for (int waited = 0; waited < kPatienceMs && Running(); waited += kPollMs) {
        const testsupport::CommandResult r = testsupport::Run(search);
        if (r.status == 0 && !r.output.empty()) {
            m_window = r.output.substr(0, r.output.find('\n'));
            return true;
        }
        Pause();
    }
    return false;
}

bool WindowedProgram::Running() {
    if (!m_ended && m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
    return m_pid > 0 && !m_ended;
}

bool WindowedProgram::WaitForExit() {
    for (int waited = 0; waited < kPatienceMs && Running(); waited += kPollMs) Pause();
    return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

std::string WindowedProgram::Log() const {
    return testsupport::ReadFile(m_folder + "/zelvan.log");
}

}  // namespace xvfbtest
