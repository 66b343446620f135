#include "framework/signalexit.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

#include "platform/uniquefd.h"

namespace {

// The handler can reach nothing but this: the write end of the self-pipe.
volatile sig_atomic_t s_wakeFd = -1;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (s_wakeFd >= 0) {
        [[maybe_unused]] ssize_t n = write(s_wakeFd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

class SignalExit::Relay : public QObject {
  public:
    explicit Relay(std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
        m_read = platform::UniqueFd(fds[0]);
        m_write = platform::UniqueFd(fds[1]);
        s_wakeFd = m_write.get();
        m_notifier = new QSocketNotifier(m_read.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &m_oldTerm);
        sigaction(SIGINT, &action, &m_oldInt);
        m_installed = true;
    }

    ~Relay() override {
        if (!m_installed) return;
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        sigaction(SIGINT, &m_oldInt, nullptr);
        s_wakeFd = -1;
    }

  private:
    // Several signals before the loop runs are one request.
    void Drain() {
        std::array<char, 64> buf{};
        bool any = false;
        while (read(m_read.get(), buf.data(), buf.size()) > 0) any = true;
        if (any) m_onSignal();
    }

    std::function<void()> m_onSignal;
    platform::UniqueFd m_read;
    platform::UniqueFd m_write;
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
    bool m_installed = false;
};

SignalExit::SignalExit(std::function<void()> onSignal) : m_relay(new Relay(std::move(onSignal))) {}

SignalExit::~SignalExit() {
    delete m_relay;
}
