#pragma once

#include <csignal>
#include <memory>

#include "platform/result.h"
#include "platform/sys/hosterror.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// SIGTERM and SIGINT turned into bytes on a pipe, so that an event loop can
// take them up outside the handler. One at a time; the previous handling
// comes back when it goes.
class SignalPipe {
  public:
    [[nodiscard]] static Result<std::unique_ptr<SignalPipe>, HostError> Install();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Readable once a signal has come.
    int readFd() const { return m_read.get(); }
    // Empties the pipe; true when a signal had come. Several signals before
    // the loop runs are one.
    bool Drain();
    // True while a signal waits in the pipe; it stays there for Drain.
    bool Pending() const;

  private:
    SignalPipe(UniqueFd read, UniqueFd write);

    UniqueFd m_read;
    UniqueFd m_write;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
};

}  // namespace platform
