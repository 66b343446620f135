/*
 * Starts and ends the child processes of the window tests: an X server, a window manager, a tray
 * panel and the program itself. A constructor or start call forks and execs the child, then polls
 * with short shell commands until it can be used; the object keeps the pid, and its destructor
 * signals and reaps the child. The X server comes first, because the others take their display
 * name from it and On() puts that name before the shell commands. An exec that fails ends the
 * child with 127, which the polling parent sees as an early end.
 */
#include "tests/xvfb/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/testsupport.h"

namespace xvfbtest {
namespace {

// Guards against a hang, not a measure of speed.
constexpr int kPatienceMs = 60000;
// Loops add this to their waiting time for each round, so 60000 ms means at most 1200 rounds; the
// time the checks themselves take is not counted.
constexpr int kPollMs = 50;

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

// Called in the child between fork and exec, since redirected descriptors 0 to 2 survive the exec.
// Higher ones stay as they are, which keeps the pipe for Xvfb's display number open.
void Silence() {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
}

}  // namespace

// Gives the first reason why a window test cannot run, ready to be used as a skip message; empty
// means nothing is missing.
std::string MissingForWindow(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (!testsupport::HaveCommand(tool)) return std::string(tool) + " is needed";
    }
    if (std::getenv("ZLV_TEST_BIN") == nullptr) return "ZLV_TEST_BIN does not name the program";
    return {};
}

// After three failed attempts Stop() has left the display name empty, which is how callers tell
// that there is no server.
XServer::XServer() {
    // A server that names its display and is gone a moment later (seen while
    // other servers come and go on a busy machine) is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Launch()) return;
        Stop();
    }
}

bool XServer::Launch() {
    // Xvfb picks a free display itself and names it once it is ready.
    int fds[2];
    if (pipe(fds) != 0) return false;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        Silence();
        const std::string fd = std::to_string(fds[1]);
        // -noreset: a server resets when its last client goes (the readiness
        // check below is one), and refuses connections meanwhile.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its copy of the write end: only then does read() report the end of
    // the pipe when Xvfb dies without naming a display, instead of poll() waiting out its limit.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, kPatienceMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    m_display = ":" + number;
    // A client must be able to connect, and the server must still run afterwards: waitpid() with
    // WNOHANG returns 0 only for a living child.
    return testsupport::Run(On("xdpyinfo >/dev/null 2>&1")).status == 0 &&
           waitpid(m_pid, nullptr, WNOHANG) == 0;
}

// Waits for the server's end so that no zombie is left, then resets pid and name, so that a second
// call does nothing and Launch() can start afresh.
void XServer::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    m_display.clear();
}

XServer::~XServer() {
    Stop();
}

// The shell applies such a prefix to one simple command only: in "a && b" just a would get the
// display.
std::string XServer::On(const std::string& command) const {
    return "DISPLAY=" + m_display + " " + command;
}

// Any other answer, a failed xprop included, counts as "Withdrawn".
std::string XServer::WindowState(const std::string& window) const {
    const testsupport::CommandResult r = testsupport::Run(On("xprop -id " + window + " WM_STATE"));
    for (const char* state : {"Normal", "Iconic"}) {
        if (r.output.find(std::string("window state: ") + state) != std::string::npos) return state;
    }
    return "Withdrawn";
}

// Settled means two successive captures with equal bytes. The first capture never counts, as there
// is nothing yet to compare it with. The picture at path is then taken anew.
bool SettledScreenshot(const XServer& server, const std::string& path) {
    // Raw pixels compare as bytes; a PNG carries its own time.
    const std::string raw = path + ".rgb";
    const std::string capture =
        server.On("import -window root -depth 8 rgb:" + testsupport::Quote(raw) + " 2>/dev/null");
    std::string previous;
    const bool settled = WaitUntil([&] {
        if (testsupport::Run(capture).status != 0) return false;
        std::string now = testsupport::ReadFile(raw);
        const bool same = !now.empty() && now == previous;
        previous = std::move(now);
        return same;
    });
    std::remove(raw.c_str());
    return settled &&
           testsupport::Run(server.On("import -window root " + testsupport::Quote(path))).status ==
               0;
}

WindowManager::WindowManager(const XServer& server) {
    m_pid = fork();
    if (m_pid == 0) {
        Silence();
        setenv("DISPLAY", server.Display().c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_pid < 0) return;
    // A manager that runs names itself on the root window.
    const std::string check = server.On("xprop -root _NET_SUPPORTING_WM_CHECK");
    for (int waited = 0; waited < kPatienceMs && !m_ready; waited += kPollMs) {
        // This waitpid() has reaped the child, so the pid is forgotten to keep the destructor from
        // signalling a number that may belong to another process.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        const testsupport::CommandResult r = testsupport::Run(check);
        m_ready = r.status == 0 && r.output.find("window id #") != std::string::npos;
        if (!m_ready) Pause();
    }
}

WindowManager::~WindowManager() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

TrayHost::TrayHost(const XServer& server) {
    m_pid = fork();
    if (m_pid == 0) {
        Silence();
        setenv("DISPLAY", server.Display().c_str(), 1);
        execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
               "--width", "100", "--height", "32", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Ready once its panel is up: an icon added before it would wait for it.
    const std::string search = server.On("xdotool search --name '^panel$'");
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
        if (testsupport::Run(search).status == 0) return;
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;
        Pause();
    }
    // Reached only without a panel. A trayer that still runs is killed here; one that ended was
    // reaped in the loop.
    if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

TrayHost::~TrayHost() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

WindowedProgram::WindowedProgram(const XServer& server, std::string folder)
    : m_server(server), m_folder(std::move(folder)) {}

// Running() reaps a program that has already ended. SIGKILL also ends one that Suspend() has
// stopped.
WindowedProgram::~WindowedProgram() {
    if (m_pid <= 0 || !Running()) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool WindowedProgram::Suspend(bool suspended) {
    return m_pid > 0 && kill(m_pid, suspended ? SIGSTOP : SIGCONT) == 0;
}

bool WindowedProgram::Signal(int signal) {
    return m_pid > 0 && kill(m_pid, signal) == 0;
}

// Takes effect at the next Start(), after the built-in settings and in the order of the calls, so
// the last value for a name wins; nullopt removes the variable.
void WindowedProgram::SetEnvironment(const std::string& name, std::optional<std::string> value) {
    m_environment.emplace_back(name, std::move(value));
}

// With untilShown false, a hidden or minimized window is found too. Needs ZLV_TEST_BIN to be set.
bool WindowedProgram::Start(bool untilShown) {
    const char* binary = std::getenv("ZLV_TEST_BIN");
    m_pid = fork();
    if (m_pid == 0) {
        // The log's relative path depends on this change of folder.
        if (chdir(m_folder.c_str()) != 0) _exit(127);
        const int log = open("zelvan.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 2);
        setenv("DISPLAY", m_server.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const auto& [name, value] : m_environment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The window reaches the X server only when it is first shown, after its
    // start-up; a window that starts hidden is hidden again at once.
    const std::string search =
        m_server.On(std::string("xdotool search") + (untilShown ? " --onlyvisible" : "") +
                    " --name 'Zelvan Drive 2003 ver 1.0.0'");
    for (int waited = 0; waited < kPatienceMs && Running(); waited += kPollMs) {
        const testsupport::CommandResult r = testsupport::Run(search);
        std::istringstream found(r.status == 0 ? r.output : std::string());
        for (std::string window; std::getline(found, window);) {
            if (IsOurs(window)) {
                m_window = window;
                return true;
            }
        }
        Pause();
    }
    return false;
}

// A window manager's own windows may carry the title too.
bool WindowedProgram::IsOurs(const std::string& window) const {
    const testsupport::CommandResult r =
        testsupport::Run(m_server.On("xprop -id " + window + " WM_CLASS"));
    return r.status == 0 && r.output.find("\"zelvan\"") != std::string::npos;
}

bool WindowedProgram::Running() {
    // waitpid() hands out the exit status once, so the end is remembered and the status kept for
    // WaitForExit().
    if (!m_ended && m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
    return m_pid > 0 && !m_ended;
}

// True only for an exit with code 0; a timeout or death by a signal gives false. With a patience
// of 0 it judges only an end already noted.
bool WindowedProgram::WaitForExit(int patienceMs) {
    for (int waited = 0; waited < patienceMs && Running(); waited += kPollMs) Pause();
    return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

// One key press may be ignored, as during a backup, so it is repeated: 60000 / 5000 gives up to 12
// tries.
bool WindowedProgram::EndWithEscape() {
    constexpr int kEachTryMs = 5000;
    for (int waited = 0; waited < kPatienceMs && Running(); waited += kEachTryMs) {
        testsupport::Run(m_server.On("xdotool windowfocus --sync " + m_window));
        testsupport::Run(m_server.On("xdotool key --clearmodifiers Escape"));
        if (WaitForExit(kEachTryMs)) return true;
    }
    return WaitForExit(0);
}

// Holds only what the latest start wrote to stderr, as Start() truncates the file.
std::string WindowedProgram::Log() const {
    return testsupport::ReadFile(m_folder + "/zelvan.log");
}

}  // namespace xvfbtest
