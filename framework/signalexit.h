#pragma once

#include <functional>
#include <memory>

// Turns SIGTERM and SIGINT (the platform's signal pipe) into a call of onSignal
// from the Qt event loop, so that a program without a window can be ended
// through its exit command.
// One at a time; the previous signal handling comes back when it goes.
class SignalExit {
  public:
    explicit SignalExit(std::function<void()> onSignal);
    ~SignalExit();
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

  private:
    class Relay;
    std::unique_ptr<Relay> m_relay;
};
