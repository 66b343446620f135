#pragma once

#include <functional>
#include <memory>

class QTimer;

// A call run from the event loop once `delayMs` have passed without another
// Trigger: a burst of changes is one call. A call still waiting when the
// object goes is dropped.
class DebouncedCall {
  public:
    DebouncedCall(int delayMs, std::function<void()> call);
    ~DebouncedCall();
    DebouncedCall(const DebouncedCall&) = delete;
    DebouncedCall& operator=(const DebouncedCall&) = delete;

    void Trigger();

  private:
    std::unique_ptr<QTimer> m_timer;
};
