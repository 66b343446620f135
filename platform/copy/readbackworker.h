#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/copy/readback.h"
#include "platform/drivefiles.h"

namespace platform {

// Host copies read back from the device on a thread of their own, in the
// order they are handed over, so that their opens, reads and hashes leave
// the thread that copies and deletes. Where no thread can be had, each is
// read back on the caller's thread when its outcome is awaited.
class ReadBackWorker {
  public:
    // Handed over and not taken back yet: what waits costs a path each.
    static constexpr size_t kMaxPending = 1024;

    enum class Outcome { Equal, Differs, Stopped };
    struct Done {
        uint64_t tag = 0;
        Outcome outcome = Outcome::Stopped;
    };

    explicit ReadBackWorker(ReadBackQueue::Reads reads = ReadBackQueue::Reads::Ring);
    ~ReadBackWorker();  // what is still pending ends stopped
    ReadBackWorker(const ReadBackWorker&) = delete;
    ReadBackWorker& operator=(const ReadBackWorker&) = delete;

    // Hands a copy over; false (and nothing handed over) while kMaxPending wait.
    bool Post(uint64_t tag, std::string path, const CopyReport& written);
    // The next outcome, in the order handed over, where one is ready.
    std::optional<Done> Take();
    // The next outcome, waiting for it at most `wait`; none when nothing is pending.
    std::optional<Done> Await(std::chrono::milliseconds wait);
    size_t pending() const { return m_pending; }
    // Every read-back not finished yet ends as Stopped, a long one inside its file.
    void Stop() { m_stop = true; }
    bool stopped() const { return m_stop; }

  private:
    struct Job {
        uint64_t tag = 0;
        std::string path;
        CopyReport written;
    };
    void Start();
    void Run();
    // Reads back the oldest job of m_work (taking over what was handed over
    // first); false when there was none. Called without the lock held.
    bool Step();
    std::optional<Done> TakeLocked();

    ReadBackQueue m_queue;  // the worker's alone (the caller's, without a thread)
    std::deque<Job> m_work;
    size_t m_asked = 0;  // of m_work, those asked for ahead
    std::mutex m_mutex;
    std::condition_variable m_posted, m_finished;
    std::deque<Job> m_jobs;  // handed over, under the mutex
    std::deque<Done> m_done;
    bool m_quit = false;
    bool m_idle = false;      // the worker waits for jobs
    bool m_awaiting = false;  // the caller waits for an outcome
    size_t m_pending = 0;     // handed over, not taken back: the caller's alone
    bool m_started = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace platform
