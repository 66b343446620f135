/*
 * Carries process signals into the Qt event loop: the pipe becomes readable, the notifier fires,
 * and onSignal runs as ordinary code, outside the signal handler.
 */
#include "framework/signalexit.h"

#include <memory>

#include <QObject>
#include <QSocketNotifier>

#include "platform/sys/signalpipe.h"

class SignalExit::Relay : public QObject {
  public:
    explicit Relay(std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
        auto pipe = platform::SignalPipe::Install();
        if (!pipe) return;
        m_pipe = std::move(*pipe);
        auto* notifier = new QSocketNotifier(m_pipe->readFd(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            // One wake-up gives at most one call, and none when Drain reports nothing.
            if (m_pipe->Drain()) m_onSignal();
        });
    }

    // Only asks the pipe and leaves onSignal to the notifier; false if the pipe could not be
    // installed.
    bool Pending() const { return m_pipe && m_pipe->Pending(); }

  private:
    std::function<void()> m_onSignal;
    std::unique_ptr<platform::SignalPipe> m_pipe;
};

SignalExit::SignalExit(std::function<void()> onSignal)
    : m_relay(std::make_unique<Relay>(std::move(onSignal))) {}

SignalExit::~SignalExit() = default;

bool SignalExit::Pending() const {
    return m_relay->Pending();
}
