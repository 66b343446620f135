#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/copy/stopprobe.h"
#include "platform/drivefiles.h"
#include "platform/result.h"
#include "platform/sys/ioring.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// Host copies read back from the device in the order they are checked. The
// next ones are asked for ahead, each a read from the device started at
// once, so that the reads overlap one another and the work between the
// checks instead of each waiting in turn. Bounded by files and bytes.
//
// Through the kernel's I/O ring the head of each copy (all of a small one) is
// read into a buffer of the queue's, the reads of many copies handed over in
// one go; the rest of a big copy, or every copy where there is no ring, is
// read ahead by advice to the kernel.
class ReadBackQueue {
  public:
    static constexpr size_t kMaxFiles = 64;
    static constexpr uint64_t kMaxBytes = uint64_t{32} << 20;
    static constexpr size_t kHeadBytes = size_t{64} << 10;

    enum class Reads { Ring, Advice };
    explicit ReadBackQueue(Reads reads = Reads::Ring);
    ~ReadBackQueue();  // waits for the reads under way: they write to its buffers
    ReadBackQueue(const ReadBackQueue&) = delete;
    ReadBackQueue& operator=(const ReadBackQueue&) = delete;

    // False when the queue is full: ask again after the next check.
    bool Ahead(const std::string& path, uint64_t bytes);
    // Asked every few MiB read back: once it answers yes, no read-back is
    // equal any more and stopped() tells why.
    void StopWhen(StopProbe probe) { m_stop = StopPacer(std::move(probe)); }
    bool stopped() const { return m_stop.stopped(); }
    // Reads the copy back from the device and compares it with what was
    // written; copies asked for ahead of it are dropped from the queue.
    bool ReadsBackEqual(const std::string& path, const CopyReport& written);
    // Whether the heads went through the ring (known once one was asked for).
    bool throughRing() const { return m_ring != nullptr; }

  private:
    static constexpr int kNoSlot = -1;
    struct Asked {
        std::string path;
        uint64_t bytes = 0;
        UniqueFd fd;
        int slot = kNoSlot;  // its head's buffer, where read through the ring
    };
    enum class Read { None, Queued, Submitted, Done };
    struct Slot {
        bool taken = false;  // an asked copy's
        Read read = Read::None;
        unsigned length = 0;  // asked of the read
        int result = 0;
    };

    // Starts the head's read through the ring; false where it cannot.
    bool ReadHead(Asked& asked);
    // Hands the queued reads to the kernel; false when the ring failed.
    bool Submit();
    // Reaps completions until this slot's read is done.
    bool AwaitSlot(int slot);
    void Release(int slot);
    Result<bool, FileError> Compare(Asked& asked, const CopyReport& written);

    std::deque<Asked> m_asked;
    uint64_t m_bytes = 0;
    bool m_wantRing = false;             // a ring to be opened with the first read
    std::unique_ptr<IoRing> m_ring;      // null: advice alone
    std::unique_ptr<uint8_t[]> m_heads;  // kMaxFiles buffers of kHeadBytes, made when first used
    std::array<Slot, kMaxFiles> m_slots{};
    size_t m_queued = 0;    // reads queued, not handed to the kernel yet
    bool m_broken = false;  // the ring failed: where its reads stand is unknown
    StopPacer m_stop;
};

}  // namespace platform
