/*
 * Passes jobs to a reading thread and their outcomes back in the same order. Post puts a job in
 * m_jobs; Step moves those into m_work, reads back the oldest and puts its outcome in m_done,
 * where Take and Await collect it. The mutex guards the two hand-over queues and the wait flags;
 * m_pending has no lock, so Post, Take and Await belong to one thread.
 */
#include "platform/copy/readbackworker.h"

#include <system_error>
#include <utility>

namespace platform {

ReadBackWorker::ReadBackWorker(ReadBackQueue::Reads reads) : m_queue(reads) {
    m_queue.StopWhen([this] { return m_stop.load(); });
}

void ReadBackWorker::Start() {
    // Started with the first copy: a backup that reads nothing back costs no thread.
    m_started = true;
    try {
        m_thread = std::thread(&ReadBackWorker::Run, this);
    } catch (const std::system_error&) {
        // Read back on the caller's thread instead, as each is awaited.
    }
}

ReadBackWorker::~ReadBackWorker() {
    // Set before the join, so that a long read-back gives up inside its file; m_quit changes under
    // the mutex, or the worker could miss it between its check and its sleep.
    m_stop = true;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_posted.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool ReadBackWorker::Post(uint64_t tag, std::string path, const CopyReport& written) {
    if (m_pending >= kMaxPending) return false;
    if (!m_started) Start();
    ++m_pending;
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({tag, std::move(path), written});
        wake = m_idle;
    }
    // A worker busy with the earlier ones finds this one by itself.
    if (wake) m_posted.notify_one();
    return true;
}

std::optional<ReadBackWorker::Done> ReadBackWorker::TakeLocked() {
    if (m_done.empty()) return std::nullopt;
    const Done done = m_done.front();
    m_done.pop_front();
    --m_pending;
    return done;
}

std::optional<ReadBackWorker::Done> ReadBackWorker::Take() {
    const std::lock_guard lock(m_mutex);
    return TakeLocked();
}

std::optional<ReadBackWorker::Done> ReadBackWorker::Await(std::chrono::milliseconds wait) {
    if (m_pending == 0) return std::nullopt;
    // Without a thread this reads one copy back right here, however short `wait` is, and the wait
    // below then finds its outcome ready.
    if (!m_thread.joinable()) static_cast<void>(Step());
    std::unique_lock lock(m_mutex);
    m_awaiting = true;
    m_finished.wait_for(lock, wait, [this] { return !m_done.empty(); });
    m_awaiting = false;
    return TakeLocked();
}

void ReadBackWorker::Run() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_idle = m_work.empty() && m_jobs.empty();
            m_posted.wait(lock, [this] { return m_quit || !m_work.empty() || !m_jobs.empty(); });
            m_idle = false;
            if (m_quit) return;
        }
        static_cast<void>(Step());
    }
}

bool ReadBackWorker::Step() {
    {
        const std::lock_guard lock(m_mutex);
        while (!m_jobs.empty()) {
            m_work.push_back(std::move(m_jobs.front()));
            m_jobs.pop_front();
        }
    }
    if (m_work.empty()) return false;
    // The later ones' reads start now, to overlap this one's check.
    while (m_asked < m_work.size() &&
           m_queue.Ahead(m_work[m_asked].path, m_work[m_asked].written.bytes)) {
        ++m_asked;
    }
    const Job& oldest = m_work.front();
    const bool equal = m_queue.ReadsBackEqual(oldest.path, oldest.written);
    Done done{oldest.tag, Outcome::Differs};
    if (equal) done.outcome = Outcome::Equal;
    // A stop makes ReadsBackEqual return false as well, so false alone does not prove a
    // difference.
    if (!equal && m_queue.stopped()) done.outcome = Outcome::Stopped;
    m_work.pop_front();
    // m_asked counts from the front of m_work, so it shrinks with it: 5 jobs with 3 asked for
    // become 4 with 2.
    if (m_asked > 0) --m_asked;
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_done.push_back(done);
        wake = m_awaiting;
    }
    if (wake) m_finished.notify_one();
    return true;
}

}  // namespace platform
