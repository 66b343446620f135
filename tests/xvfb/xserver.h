#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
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

  private:
    std::string m_display;
    pid_t m_pid = -1;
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
    // program that starts hidden, until its window exists: its start-up is over.
    bool Start(bool windowShown = true);
    const std::string& Window() const { return m_window; }
    bool Running();
    // Stops or resumes it: input sent while it is stopped waits in its queue.
    bool Suspend(bool suspended);
    // Waits for it to end by itself; true when it ended with status 0.
    bool WaitForExit();
    std::string Log() const;

  private:
    const XServer& m_server;
    std::string m_folder;
    std::string m_window;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

}  // namespace xvfbtest
