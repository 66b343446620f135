/*
 * Queues file reads on an io_uring and hands back their completions one at a time. QueueRead only
 * fills a submission slot, Submit passes the filled slots to the kernel, and Wait blocks for a
 * result. Completions may come in another order than the reads were queued, so the tag ties each
 * to its read.
 */
#include "platform/ioring.h"

#include <cerrno>

#include <liburing.h>

namespace platform {

std::unique_ptr<IoRing> IoRing::Open(unsigned entries) {
    auto ring = std::make_unique<io_uring>();
    if (io_uring_queue_init(entries, ring.get(), 0) != 0) return nullptr;
    return std::unique_ptr<IoRing>(new IoRing(std::move(ring)));
}

IoRing::IoRing(std::unique_ptr<io_uring> ring) : m_ring(std::move(ring)) {}

IoRing::~IoRing() {
    io_uring_queue_exit(m_ring.get());
}

bool IoRing::QueueRead(int fd, void* buffer, unsigned length, uint64_t offset, uint64_t tag) {
    io_uring_sqe* sqe = io_uring_get_sqe(m_ring.get());
    // The submission queue is full; a Submit makes room again.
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
    // Copied out first, as io_uring_cqe_seen gives the slot back for reuse. A negative res is an
    // errno value.
    const Completion done{io_uring_cqe_get_data64(cqe), cqe->res};
    io_uring_cqe_seen(m_ring.get(), cqe);
    return done;
}

}  // namespace platform
