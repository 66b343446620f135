#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/result.h"

namespace platform {

namespace fat {
class HostCopy;
}

// Helper threads that make and publish deferred copies (HostCopy::Deferred)
// while the walk reads the next files: the host's work of creating a small
// file costs more than reading it from the card, and several such files are
// made at once on several threads. The outcomes are taken back in the order
// the copies were given, so whoever counts them sees them as if they had been
// made one after the other. Only what the host does moves here: the card is
// read, and everything the user sees is done, on the caller's thread.
// A big copy is handed over as it is read (Open): its pieces go to a helper
// one by one, a few at most waiting in memory, while the caller reads on.
class CopyHelpers {
  public:
    explicit CopyHelpers(size_t threads);
    // Copies still waiting are dropped (nothing of them is on the host);
    // those being made are finished first.
    ~CopyHelpers();
    CopyHelpers(const CopyHelpers&) = delete;
    CopyHelpers& operator=(const CopyHelpers&) = delete;

    // Hands a sealed deferred copy over, waiting while the copies not yet
    // made hold too many files or bytes. False when no helper could be
    // started: the copy is given back for the caller to publish itself.
    [[nodiscard]] bool Give(std::unique_ptr<fat::HostCopy>& copy, uint64_t bytes);
    // Hands over a sealed deferred copy that the caller keeps, to be made
    // (HostCopy::Make) and not named: the caller names it once it is made,
    // and keeps it until then. False as for Give.
    [[nodiscard]] bool GiveToMake(fat::HostCopy& copy, uint64_t bytes);

    // A copy begun on the host whose pieces a helper writes while the caller
    // reads the next ones. Closed, the helper stamps, seals (its writeback
    // started) and publishes it, and its outcome is taken in its place among
    // the others; closed to keep, it is sealed alike but not named: the made
    // copy waits in the stream for its owner to name it (after a sync).
    // Dropped (never closed), the helper lets the copy go, with nothing of it
    // left and no outcome.
    class Stream {
      public:
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        // Hands a piece over, waiting while too many wait; false once a
        // write of the copy failed (nothing more of it is written).
        [[nodiscard]] bool Put(const uint8_t* data, size_t len);
        // The stamps the helper gives the copy once its pieces are written.
        void Stamp(int64_t lastWriteTime, bool readOnly);
        // Every piece given: the copy is the next outcome to come.
        void Close();
        // As Close, the copy made but kept unnamed for Kept.
        void CloseToKeep();
        bool closed() const { return m_closed; }
        // Closed to keep and made: the copy, sealed, not named. Null before
        // it is made (its outcome not come yet) and when it could not be.
        fat::HostCopy* Kept() const;

      private:
        friend class CopyHelpers;
        struct State;
        Stream(CopyHelpers& helpers, std::shared_ptr<State> state);
        void Closed(bool keep);
        CopyHelpers& m_helpers;
        std::shared_ptr<State> m_state;
        bool m_closed = false;
    };
    // Hands a copy begun on the host over to be written by a helper; none
    // when no helper could be started (the copy stays the caller's).
    std::unique_ptr<Stream> Open(std::unique_ptr<fat::HostCopy>& copy);
    // The outcome of the oldest copy given whose outcome was not taken yet:
    // waited for when `wait`, else none while it is not made yet (or none is given).
    std::optional<Result<void, FileError>> TakeOldest(bool wait);
    // Copies given whose outcome was not taken.
    size_t untaken() const;
    // Waits until every copy given is made.
    void WaitMade();
    // Copies given to be made so far: the next one's number.
    size_t given() const;
    // Waits until the copies given before the number-th are made.
    void WaitMadeBefore(size_t number);

    // Copies not yet made hold their bytes: on a card of small files this
    // is the peak memory; 256 made neither the plain backup nor the move faster.
    static constexpr size_t kMaxWaiting = 128;
    static constexpr uint64_t kMaxWaitingBytes = uint64_t{8} << 20;
    // A handed-over copy's pieces not yet written, all copies together.
    static constexpr size_t kPieceBytes = size_t{256} << 10;
    static constexpr size_t kMaxWaitingPieces = 16;

  private:
    using Piece = std::unique_ptr<uint8_t[]>;
    struct Job {
        std::unique_ptr<fat::HostCopy> copy;  // made and named, or else
        fat::HostCopy* kept = nullptr;        // made only, the caller's
        uint64_t bytes = 0;
        size_t number = 0;                      // in the order given
        std::shared_ptr<Stream::State> stream;  // a copy written as it is read
    };
    bool Start();
    void Enqueue(Job job);
    void Work();
    // Writes a stream's pieces as they come, then makes it whole; none
    // when it was dropped. Called and returns with m_lock held.
    std::optional<Result<void, FileError>> WriteStream(std::unique_lock<std::mutex>& hold,
                                                       Job& job);
    void Made(const Job& job, const Result<void, FileError>& outcome);

    size_t m_threads;
    std::vector<std::thread> m_helpers;
    mutable std::mutex m_lock;
    std::condition_variable m_work;  // a job came, or the end
    std::condition_variable m_done;  // a job was made
    std::deque<Job> m_jobs;          // given, not begun
    size_t m_unmade = 0;             // given, not made (waiting or being made)
    uint64_t m_unmadeBytes = 0;
    size_t m_given = 0;
    size_t m_taken = 0;
    // From the oldest untaken on: each filled in when made.
    std::deque<std::optional<Result<void, FileError>>> m_outcomes;
    bool m_closing = false;
    size_t m_waitingPieces = 0;  // handed over, not written
    std::vector<Piece> m_spare;  // pieces written, kept for the next ones
};

}  // namespace platform
