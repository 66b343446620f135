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
    Enqueue({std::move(copy), nullptr, bytes, 0});
    return true;
}

bool CopyHelpers::GiveToMake(fat::HostCopy& copy, uint64_t bytes) {
    if (m_helpers.empty() && !Start()) return false;
    Enqueue({nullptr, &copy, bytes, 0});
    return true;
}

void CopyHelpers::Enqueue(Job job) {
    const uint64_t bytes = job.bytes;
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [&] {
        return m_unmade == 0 ||
               (m_unmade < kMaxWaiting && m_unmadeBytes + bytes <= kMaxWaitingBytes);
    });
    job.number = m_given;
    m_jobs.push_back(std::move(job));
    m_outcomes.emplace_back();
    ++m_given;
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

void CopyHelpers::Work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_work.wait(hold, [&] { return m_closing || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        hold.unlock();
        Result<void, FileError> outcome = job.copy ? job.copy->Publish() : job.kept->Make();
        job.copy.reset();  // its descriptor closed, its temporary gone, off the caller's thread
        hold.lock();
        // Not taken before it is made: the front is the oldest untaken.
        m_outcomes[job.number - m_taken] = outcome;
        --m_unmade;
        m_unmadeBytes -= job.bytes;
        m_done.notify_all();
    }
}

}  // namespace platform
