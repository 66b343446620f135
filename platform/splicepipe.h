#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/result.h"
#include "platform/uniquefd.h"

namespace platform {

// A pipe that carries bytes from a file or device to another file inside the
// kernel (splice), the pages handed on rather than copied out and back in.
// Large, so that one pass moves a whole track.
class SplicePipe {
  public:
    // errno when no pipe could be made; a pipe that cannot grow stays small.
    [[nodiscard]] static Result<SplicePipe, int> Open(size_t capacity);

    // Moves up to len bytes from `in` at *inOffset (moved on by what reached
    // `out`) to `out` at its position. The count moved; 0 at the end of `in`.
    // errno when nothing moved: `in` or `out` cannot splice, or failed. The
    // pipe is empty again after every call, a failed one too.
    [[nodiscard]] Result<size_t, int> Move(int in, uint64_t& inOffset, int out, size_t len);

  private:
    SplicePipe(UniqueFd read, UniqueFd write, size_t capacity);
    void Reset();
    UniqueFd m_read;
    UniqueFd m_write;
    size_t m_capacity;
};

}  // namespace platform
