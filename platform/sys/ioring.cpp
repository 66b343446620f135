#include "platform/sys/ioring.h"

#include <cerrno>

#include <liburing.h>

namespace platform {

namespace {

// How long the kernel's submission thread keeps polling after the last
// submission before it sleeps.
constexpr unsigned kPollIdleMs = 10;

}  // namespace

std::unique_ptr<IoRing> IoRing::Open(unsigned entries) {
    auto ring = std::make_unique<io_uring>();
    // A thread of the kernel's takes the reads off the ring: submitting them,
    // the device's share of the work, leaves this thread. Where a process may
    // not have one, it submits them itself.
    io_uring_params polled{};
    polled.flags = IORING_SETUP_SQPOLL;
    polled.sq_thread_idle = kPollIdleMs;
    if (io_uring_queue_init_params(entries, ring.get(), &polled) != 0 &&
        io_uring_queue_init(entries, ring.get(), 0) != 0) {
        return nullptr;
    }
    return std::unique_ptr<IoRing>(new IoRing(std::move(ring)));
}

IoRing::IoRing(std::unique_ptr<io_uring> ring) : m_ring(std::move(ring)) {}

IoRing::~IoRing() {
    io_uring_queue_exit(m_ring.get());
}

bool IoRing::QueueRead(int fd, void* buffer, unsigned length, uint64_t offset, uint64_t tag) {
    io_uring_sqe* sqe = io_uring_get_sqe(m_ring.get());
    if (sqe == nullptr) return false;
    io_uring_prep_read(sqe, fd, buffer, length, offset);
    io_uring_sqe_set_data64(sqe, tag);
    return true;
}

bool IoRing::Submit() {
    for (;;) {
        const int submitted = io_uring_submit(m_ring.get());
        if (submitted >= 0) return true;
        if (submitted != -EINTR) return false;
    }
}

std::optional<IoRing::Completion> IoRing::Wait() {
    io_uring_cqe* cqe = nullptr;
    int error = 0;
    do {
        error = io_uring_wait_cqe(m_ring.get(), &cqe);
    } while (error == -EINTR);
    if (error != 0 || cqe == nullptr) return std::nullopt;
    const Completion done{io_uring_cqe_get_data64(cqe), cqe->res};
    io_uring_cqe_seen(m_ring.get(), cqe);
    return done;
}

}  // namespace platform
