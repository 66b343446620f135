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

    // A signal has come that the event loop has not taken up yet: work that
    // handles no events can see it and stop.
    bool Pending() const;

  private:
    class Relay;
    std::unique_ptr<Relay> m_relay;
};
