#pragma once

#include <functional>
#include <memory>

class QObject;

// Calls run later from the Qt event loop, on this thread; a call still
// queued when the object goes is dropped.
class DeferredCalls {
  public:
    DeferredCalls();
    ~DeferredCalls();
    DeferredCalls(const DeferredCalls&) = delete;
    DeferredCalls& operator=(const DeferredCalls&) = delete;

    void Post(std::function<void()> call);

  private:
    std::unique_ptr<QObject> m_context;
};
