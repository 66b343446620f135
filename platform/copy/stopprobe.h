#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

// Asks the run whether its end was requested; a long copy asks between its
// pieces, so that a stop is answered inside a big file too. Empty: never.
using StopProbe = std::function<bool()>;

// Asks a probe once every few MiB moved: often enough that a stop is answered
// within a second on a slow disk, seldom enough to cost nothing.
class StopPacer {
  public:
    static constexpr uint64_t kPiece = uint64_t{4} << 20;

    StopPacer() = default;
    explicit StopPacer(StopProbe probe) : m_probe(std::move(probe)) {}

    // Whether the end was asked for, `bytes` being about to move; once yes, always yes.
    bool Asked(uint64_t bytes) {
        if (m_stopped) return true;
        m_since += bytes;
        if (m_since < kPiece) return false;
        m_since = 0;
        m_stopped = m_probe && m_probe();
        return m_stopped;
    }
    bool stopped() const { return m_stopped; }

  private:
    StopProbe m_probe;
    uint64_t m_since = 0;
    bool m_stopped = false;
};

}  // namespace platform
