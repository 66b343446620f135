#pragma once

#include <cstdint>
#include <memory>
#include <optional>

struct io_uring;

namespace platform {

// The kernel's ring of asynchronous I/O: reads queued one by one go to the
// device together with one system call (and in one plug, so neighbouring
// ones join), and are reaped later.
class IoRing {
  public:
    // Null where the kernel offers no ring (too old, or turned off).
    [[nodiscard]] static std::unique_ptr<IoRing> Open(unsigned entries);
    ~IoRing();
    IoRing(const IoRing&) = delete;
    IoRing& operator=(const IoRing&) = delete;

    // Queues a read of `length` bytes at `offset` into `buffer`, which must
    // stay until its completion is reaped; false when the ring is full.
    [[nodiscard]] bool QueueRead(int fd, void* buffer, unsigned length, uint64_t offset,
                                 uint64_t tag);
    // Hands the queued reads to the kernel.
    [[nodiscard]] bool Submit();

    struct Completion {
        uint64_t tag = 0;
        int result = 0;  // bytes read, or a negative errno
    };
    // Waits for the next completion; none when the ring failed.
    [[nodiscard]] std::optional<Completion> Wait();

  private:
    explicit IoRing(std::unique_ptr<io_uring> ring);
    std::unique_ptr<io_uring> m_ring;
};

}  // namespace platform
