#include "platform/splicepipe.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// The pipe's own page size is the smallest it can be.
constexpr size_t kSmallPipe = 64 * 1024;

Result<size_t, int> SpliceOnce(int in, loff_t* inOffset, int out, size_t len) {
    for (;;) {
        const ssize_t n = splice(in, inOffset, out, nullptr, len, SPLICE_F_MOVE);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return errno;
    }
}

}  // namespace

Result<SplicePipe, int> SplicePipe::Open(size_t capacity) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    UniqueFd read(fds[0]), write(fds[1]);
    const int grown = fcntl(write.get(), F_SETPIPE_SZ, static_cast<int>(capacity));
    return SplicePipe(std::move(read), std::move(write),
                      grown > 0 ? static_cast<size_t>(grown) : kSmallPipe);
}

SplicePipe::SplicePipe(UniqueFd read, UniqueFd write, size_t capacity)
    : m_read(std::move(read)), m_write(std::move(write)), m_capacity(capacity) {}

Result<size_t, int> SplicePipe::Move(int in, uint64_t& inOffset, int out, size_t len) {
    loff_t at = static_cast<loff_t>(inOffset);
    auto filled = SpliceOnce(in, &at, m_write.get(), std::min(len, m_capacity));
    if (!filled || filled.value() == 0) return filled;
    size_t moved = 0;
    while (moved < filled.value()) {
        auto put = SpliceOnce(m_read.get(), nullptr, out, filled.value() - moved);
        if (!put || put.value() == 0) {
            // What did not reach `out` is read again from `in` by whoever goes on.
            const int error = put ? EIO : put.error();
            inOffset += moved;
            Reset();
            if (moved > 0) return moved;
            return error;
        }
        moved += put.value();
    }
    inOffset += moved;
    return moved;
}

// Drops what a failed pass left in the pipe; without a new one every later
// Move fails, rather than hand on stale bytes.
void SplicePipe::Reset() {
    auto fresh = Open(m_capacity);
    if (fresh) {
        *this = std::move(fresh.value());
    } else {
        m_read = UniqueFd();
        m_write = UniqueFd();
    }
}

}  // namespace platform
