#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Stand-ins for desktop services on a test's own session bus, made with
// python3-dbusmock, and calls to the program's own objects there.
namespace xvfbtest {

// A python that has dbusmock: the one on PATH may not be the system's. Empty
// when there is none.
std::string MockPython();

// "gdbus call" on the bus: its output, or nothing when the call failed.
std::string BusCall(const std::string& address, const std::string& destination,
                    const std::string& path, const std::string& method,
                    const std::string& arguments);

// One object of a service named `name` on the bus, whose calls are logged.
class MockService {
  public:
    MockService(const std::string& python, const std::string& address, const std::string& log,
                const std::string& name, const std::string& path, const std::string& interface);
    ~MockService();
    MockService(const MockService&) = delete;
    MockService& operator=(const MockService&) = delete;

    // A method of org.freedesktop.DBus.Mock with its arguments as gdbus takes
    // them ("AddMethod ..."); retried until the service has its name on the bus.
    bool Mock(const std::string& call) const;
    // The logged calls of `method`, oldest first; a call's record may run
    // over several lines.
    std::vector<std::string> Calls(const std::string& method) const;
    const std::string& Interface() const { return m_interface; }

  private:
    std::string m_address, m_log, m_name, m_path, m_interface;
    pid_t m_pid = -1;
};

// A stand-in notification service: it answers every Notify with `id`, logs
// the calls, and emits the signals it is asked to.
class NotificationService {
  public:
    NotificationService(const std::string& python, const std::string& address,
                        const std::string& log, unsigned id);
    // True once it answers Notify.
    bool Ready();
    bool EmitActionInvoked(unsigned id, const std::string& action);
    std::vector<std::string> NotifyCalls() const { return m_mock.Calls("Notify"); }

  private:
    MockService m_mock;
    unsigned m_id;
};

}  // namespace xvfbtest
