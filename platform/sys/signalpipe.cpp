/*
 * Carries signals out of the handler through a non-blocking self-pipe: the handler writes a byte,
 * Pending looks for it and Drain consumes it. The handler finds the pipe through one process-wide
 * descriptor, which the constructor sets and the destructor clears.
 */
#include "platform/sys/signalpipe.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

// The handler can reach nothing but this: the write end of the self-pipe.
volatile sig_atomic_t s_wakeFd = -1;

void OnSignal(int) {
    // write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    if (s_wakeFd >= 0) {
        // A full pipe loses nothing: its unread bytes already tell of a signal.
        [[maybe_unused]] ssize_t n = write(s_wakeFd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(UniqueFd read, UniqueFd write)
    : m_read(std::move(read)), m_write(std::move(write)) {
    // Set before the handlers go in, so that the first signal finds the pipe.
    s_wakeFd = m_write.get();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_oldTerm);
    sigaction(SIGINT, &action, &m_oldInt);
}

SignalPipe::~SignalPipe() {
    // The handlers go back first; the members close the pipe only after this body.
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    s_wakeFd = -1;
}

Result<std::unique_ptr<SignalPipe>, HostError> SignalPipe::Install() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return LastHostError();
    return std::unique_ptr<SignalPipe>(new SignalPipe(UniqueFd(fds[0]), UniqueFd(fds[1])));
}

bool SignalPipe::Drain() {
    std::array<char, 64> buf{};
    bool any = false;
    while (read(m_read.get(), buf.data(), buf.size()) > 0) any = true;
    return any;
}

bool SignalPipe::Pending() const {
    pollfd p{m_read.get(), POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace platform
