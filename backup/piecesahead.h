#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "backup/trackbuffer.h"

// The pieces of a stream made in order on a thread of their own, ahead of
// the caller that uses them: the next pieces are read (and their digest
// taken) while the caller writes the last one. A few buffers go round, so
// memory stays at their count times their size; the buffer of the piece the
// caller holds is never written under it. Where no thread can be had, each
// piece is made on the caller's thread when it asks for it.
template <class Piece>
class PiecesAhead {
  public:
    // Makes the next piece into `buffer`; false when that was the last one.
    using Make = std::function<bool(uint8_t* buffer, Piece& piece)>;

    PiecesAhead(size_t bufferBytes, Make make) : m_make(std::move(make)) {
        for (Slot& slot : m_slots) {
            slot.buffer = MakeTrackBuffer(bufferBytes);
            if (!slot.buffer) return;
        }
        m_valid = true;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // The caller's thread makes the pieces, one at a time.
        }
    }
    // A piece being made is finished first; none is made after it.
    ~PiecesAhead() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_closing = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    PiecesAhead(const PiecesAhead&) = delete;
    PiecesAhead& operator=(const PiecesAhead&) = delete;

    // False when the buffers could not be had.
    bool valid() const { return m_valid; }

    // The next piece, waited for; it and its buffer are the caller's until
    // the next call. Null after the last piece.
    const Piece* Next() {
        if (!m_thread.joinable()) return MakeHere();
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_holding) ++m_freed;
        m_holding = false;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return m_made > m_taken || m_ended; });
        if (m_made == m_taken) return nullptr;
        m_holding = true;
        return &m_slots[m_taken++ % kSlots].piece;
    }

  private:
    static constexpr size_t kSlots = 4;
    struct Slot {
        TrackBuffer buffer;
        Piece piece{};
    };

    const Piece* MakeHere() {
        if (m_ended) return nullptr;
        Slot& slot = m_slots[0];
        slot.piece = Piece{};
        m_ended = !m_make(slot.buffer.get(), slot.piece);
        return &slot.piece;
    }

    void Run() {
        for (uint64_t n = 0;; ++n) {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_changed.wait(hold, [&] { return m_closing || n - m_freed < kSlots; });
                if (m_closing) return;
            }
            Slot& slot = m_slots[n % kSlots];
            slot.piece = Piece{};
            const bool more = m_make(slot.buffer.get(), slot.piece);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                ++m_made;
                m_ended = !more;
            }
            m_changed.notify_all();
            if (!more) return;
        }
    }

    std::array<Slot, kSlots> m_slots;
    Make m_make;
    bool m_valid = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_made = 0;   // pieces made, in order
    uint64_t m_taken = 0;  // pieces handed to the caller
    uint64_t m_freed = 0;  // pieces whose buffers came back
    bool m_holding = false;
    bool m_ended = false;  // the last piece is made
    bool m_closing = false;
    std::thread m_thread;
};
