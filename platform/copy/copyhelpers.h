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
    // The outcome of the oldest copy given whose outcome was not taken yet:
    // waited for when `wait`, else none while it is not made yet (or none is given).
    std::optional<Result<void, FileError>> TakeOldest(bool wait);
    // Copies given whose outcome was not taken.
    size_t untaken() const;
    // Waits until every copy given is made.
    void WaitMade();

    static constexpr size_t kMaxWaiting = 256;
    static constexpr uint64_t kMaxWaitingBytes = uint64_t{8} << 20;

  private:
    struct Job {
        std::unique_ptr<fat::HostCopy> copy;  // made and named, or else
        fat::HostCopy* kept = nullptr;        // made only, the caller's
        uint64_t bytes = 0;
        size_t number = 0;  // in the order given
    };
    bool Start();
    void Enqueue(Job job);
    void Work();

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
};

}  // namespace platform
