#include "platform/copy/copyhelpers.h"

#include <system_error>
#include <utility>

#include "platform/copy/hostcopy.h"

namespace platform {

CopyHelpers::CopyHelpers(size_t threads) : m_threads(threads) {}

CopyHelpers::~CopyHelpers() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
        dropped.swap(m_jobs);
        m_toName.clear();  // unnamed, they stay the caller's
    }
    m_work.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

bool CopyHelpers::Start() {
    try {
        while (m_helpers.size() < m_threads) m_helpers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer helpers than asked for still help; none, and the caller makes its copies.
    }
    return !m_helpers.empty();
}

bool CopyHelpers::Give(std::unique_ptr<fat::HostCopy>& copy, uint64_t bytes) {
    if (m_helpers.empty() && !Start()) return false;
    Enqueue({std::move(copy), nullptr, false, bytes, 0});
    return true;
}

bool CopyHelpers::GiveToMake(fat::HostCopy& copy, uint64_t bytes) {
    if (m_helpers.empty() && !Start()) return false;
    Enqueue({nullptr, &copy, false, bytes, 0});
    return true;
}

bool CopyHelpers::GiveToName(fat::HostCopy& copy) {
    if (m_helpers.empty() && !Start()) return false;
    Enqueue({nullptr, &copy, true, 0, 0});
    return true;
}

bool CopyHelpers::AllNamed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return !std::exchange(m_unnamed, false);
}

void CopyHelpers::Enqueue(Job job) {
    const uint64_t bytes = job.bytes;
    std::unique_lock<std::mutex> hold(m_lock);
    // A copy to name holds no data: only those to make wait for room.
    m_done.wait(hold, [&] {
        const size_t making = m_unmade - m_naming;
        return job.name || making == 0 ||
               (making < kMaxWaiting && m_unmadeBytes + bytes <= kMaxWaitingBytes);
    });
    if (job.name) {
        ++m_naming;
    } else {
        job.number = m_given;
        m_outcomes.emplace_back();
        ++m_given;
    }
    // Names go first: the caller waits for them before its next batch.
    (job.name ? m_toName : m_jobs).push_back(std::move(job));
    ++m_unmade;
    m_unmadeBytes += bytes;
    hold.unlock();
    m_work.notify_one();
}

std::optional<Result<void, FileError>> CopyHelpers::TakeOldest(bool wait) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_outcomes.empty()) return std::nullopt;
    if (wait) m_done.wait(hold, [&] { return m_outcomes.front().has_value(); });
    if (!m_outcomes.front()) return std::nullopt;
    auto outcome = m_outcomes.front();
    m_outcomes.pop_front();
    ++m_taken;
    return outcome;
}

size_t CopyHelpers::untaken() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_outcomes.size();
}

void CopyHelpers::WaitMade() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [&] { return m_unmade == 0; });
}

size_t CopyHelpers::given() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_given;
}

void CopyHelpers::WaitMadeBefore(size_t number) {
    std::unique_lock<std::mutex> hold(m_lock);
    // Taken outcomes are of copies made; the rest are filled in as made.
    m_done.wait(hold, [&] {
        for (size_t k = m_taken; k < number; ++k) {
            if (!m_outcomes[k - m_taken]) return false;
        }
        return true;
    });
}

void CopyHelpers::WaitNamed() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [&] { return m_naming == 0; });
}

void CopyHelpers::Work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_work.wait(hold, [&] { return m_closing || !m_jobs.empty() || !m_toName.empty(); });
        std::deque<Job>& next = m_toName.empty() ? m_jobs : m_toName;
        if (next.empty()) return;
        Job job = std::move(next.front());
        next.pop_front();
        hold.unlock();
        Result<void, FileError> outcome = job.copy   ? job.copy->Publish()
                                          : job.name ? job.kept->Publish()
                                                     : job.kept->Make();
        job.copy.reset();  // its descriptor closed, its temporary gone, off the caller's thread
        hold.lock();
        if (job.name) {
            --m_naming;
            if (!outcome) m_unnamed = true;
        } else {
            // Not taken before it is made: the front is the oldest untaken.
            m_outcomes[job.number - m_taken] = outcome;
        }
        --m_unmade;
        m_unmadeBytes -= job.bytes;
        m_done.notify_all();
    }
}

}  // namespace platform
