#pragma once

#include <sys/types.h>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An Xvfb server on a free display number, for the tests of the real window.
namespace xvfbtest {

class XServer {
  public:
    XServer();  // Display() is empty when it did not start
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return m_display; }
    // A shell command line run against this display ("xdotool ...").
    std::string On(const std::string& command) const;
    // The ICCCM state the window manager gave the window: "Normal", "Iconic",
    // or "Withdrawn" (also when it has none, as a window never managed).
    std::string WindowState(const std::string& window) const;
    // Ends the server as a lost display would look to its clients.
    void Kill() { Stop(); }

  private:
    // One server started; true once a client can reach it.
    bool Launch();
    void Stop();
    std::string m_display;
    pid_t m_pid = -1;
};

// A window manager without a notification area on the server, as many
// desktops are; openbox, with no panel.
class WindowManager {
  public:
    explicit WindowManager(const XServer& server);  // Ready() false when it did not start
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Ready() const { return m_ready; }

  private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// A notification area (trayer) on the server's screen, for the icon to sit in.
class TrayHost {
  public:
    explicit TrayHost(const XServer& server);  // Running() is false when it did not start
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    bool Running() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
};

// The program with its real window on `display`, in `folder`; stderr goes to
// zelvan.log there.
class WindowedProgram {
  public:
    WindowedProgram(const XServer& server, std::string folder);
    ~WindowedProgram();
    WindowedProgram(const WindowedProgram&) = delete;
    WindowedProgram& operator=(const WindowedProgram&) = delete;

    // An environment variable for the program, or none of that name (nullopt).
    void SetEnvironment(const std::string& name, std::optional<std::string> value);
    // Starts it and waits until its window is shown (the window id), or, for a
    // program that starts hidden or minimized, until its window exists: its
    // start-up is over.
    bool Start(bool untilShown = true);
    const std::string& Window() const { return m_window; }
    pid_t Pid() const { return m_pid; }
    bool Running();
    // Stops or resumes it: input sent while it is stopped waits in its queue.
    bool Suspend(bool suspended);
    bool Signal(int signal);
    // Waits for it to end by itself; true when it ended with status 0.
    bool WaitForExit(int patienceMs = 60000);
    // Presses Escape in its window until it ends: a key on a busy machine may
    // come before the window takes the keyboard. True when it ended with 0.
    bool EndWithEscape();
    std::string Log() const;

  private:
    bool IsOurs(const std::string& window) const;

    const XServer& m_server;
    std::string m_folder;
    std::string m_window;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

// Captures the root window into `path` once two captures in a row are alike:
// the windows have finished painting. False when import failed.
bool SettledScreenshot(const XServer& server, const std::string& path);

// Why a test of the real window cannot run here: one of the tools or the
// program (ZLV_TEST_BIN) is missing; empty when it can.
std::string MissingForWindow(std::initializer_list<const char*> tools);

// Polls until the condition holds; false when it never did (a guard against a
// hang, not a measure of speed).
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds every = std::chrono::milliseconds(50),
               std::chrono::seconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(every);
    }
    return false;
}

// Acts until the condition holds: input sent to a window on a busy machine
// may come before the window takes it. False when it never held.
template <class Action, class Condition>
bool ActUntil(Action action, Condition condition, int attempts = 4,
              std::chrono::seconds each = std::chrono::seconds(15)) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        action();
        if (WaitUntil(condition, std::chrono::milliseconds(50), each)) return true;
    }
    return false;
}

// Polls the condition throughout `span`; false as soon as it fails once.
template <class Condition>
bool HoldsFor(std::chrono::milliseconds span, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + span;
    do {
        if (!condition()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return condition();
}

}  // namespace xvfbtest
