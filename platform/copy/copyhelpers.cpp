#include "platform/copy/copyhelpers.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/copy/hostcopy.h"

namespace platform {

struct CopyHelpers::Stream::State {
    // All guarded by the helpers' lock.
    std::deque<std::pair<Piece, size_t>> pieces;  // handed over, not written
    std::condition_variable more;                 // a piece came, or the end
    bool closed = false;
    bool keep = false;  // made, not named: the owner names `made`
    bool dropped = false;
    bool failed = false;  // a write failed: the copy is not made
    int64_t lastWriteTime = 0;
    bool readOnly = false;
    size_t number = 0;                    // in the order given, once closed
    std::unique_ptr<fat::HostCopy> made;  // kept, sealed, not named
};

CopyHelpers::Stream::Stream(CopyHelpers& helpers, std::shared_ptr<State> state)
    : m_helpers(helpers), m_state(std::move(state)) {}

CopyHelpers::Stream::~Stream() {
    if (m_closed) return;
    std::lock_guard<std::mutex> hold(m_helpers.m_lock);
    m_state->dropped = true;
    m_state->more.notify_one();
}

bool CopyHelpers::Stream::Put(const uint8_t* data, size_t len) {
    CopyHelpers& h = m_helpers;
    while (len > 0) {
        const size_t n = std::min(len, kPieceBytes);
        std::unique_lock<std::mutex> hold(h.m_lock);
        h.m_done.wait(hold,
                      [&] { return m_state->failed || h.m_waitingPieces < kMaxWaitingPieces; });
        if (m_state->failed) return false;
        ++h.m_waitingPieces;
        Piece piece;
        if (!h.m_spare.empty()) {
            piece = std::move(h.m_spare.back());
            h.m_spare.pop_back();
        }
        hold.unlock();
        // Never more than the waiting pieces: kept, they are not made again.
        if (!piece) piece = std::make_unique_for_overwrite<uint8_t[]>(kPieceBytes);
        std::memcpy(piece.get(), data, n);
        hold.lock();
        m_state->pieces.emplace_back(std::move(piece), n);
        m_state->more.notify_one();
        data += n;
        len -= n;
    }
    return true;
}

void CopyHelpers::Stream::Stamp(int64_t lastWriteTime, bool readOnly) {
    std::lock_guard<std::mutex> hold(m_helpers.m_lock);
    m_state->lastWriteTime = lastWriteTime;
    m_state->readOnly = readOnly;
}

void CopyHelpers::Stream::Close() {
    Closed(false);
}

void CopyHelpers::Stream::CloseToKeep() {
    Closed(true);
}

fat::HostCopy* CopyHelpers::Stream::Kept() const {
    std::lock_guard<std::mutex> hold(m_helpers.m_lock);
    return m_state->made.get();
}

void CopyHelpers::Stream::Closed(bool keep) {
    CopyHelpers& h = m_helpers;
    std::lock_guard<std::mutex> hold(h.m_lock);
    m_state->closed = true;
    m_state->keep = keep;
    m_state->number = h.m_given++;
    h.m_outcomes.emplace_back();
    m_state->more.notify_one();
    m_closed = true;
}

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
    Enqueue({std::move(copy), nullptr, bytes, 0, nullptr});
    return true;
}

bool CopyHelpers::GiveToMake(fat::HostCopy& copy, uint64_t bytes) {
    if (m_helpers.empty() && !Start()) return false;
    Enqueue({nullptr, &copy, bytes, 0, nullptr});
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
    m_outcomes.emplace_back();
    ++m_given;
    m_jobs.push_back(std::move(job));
    ++m_unmade;
    m_unmadeBytes += bytes;
    hold.unlock();
    m_work.notify_one();
}

std::unique_ptr<CopyHelpers::Stream> CopyHelpers::Open(std::unique_ptr<fat::HostCopy>& copy) {
    if (m_helpers.empty() && !Start()) return nullptr;
    auto state = std::make_shared<Stream::State>();
    {
        // Each begun copy holds a descriptor while it waits: as many as small ones at most.
        std::unique_lock<std::mutex> hold(m_lock);
        m_done.wait(hold, [&] { return m_unmade < kMaxWaiting; });
        m_jobs.push_back({std::move(copy), nullptr, 0, 0, state});
        ++m_unmade;
    }
    m_work.notify_one();
    return std::unique_ptr<Stream>(new Stream(*this, std::move(state)));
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

void CopyHelpers::Work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_work.wait(hold, [&] { return m_closing || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.stream) {
            if (const auto outcome = WriteStream(hold, job)) Made(job, *outcome);
        } else {
            hold.unlock();
            Result<void, FileError> outcome = job.copy ? job.copy->Publish() : job.kept->Make();
            job.copy.reset();  // its descriptor closed, its temporary gone, off the caller's thread
            hold.lock();
            Made(job, outcome);
        }
        --m_unmade;
        m_unmadeBytes -= job.bytes;
        m_done.notify_all();
    }
}

void CopyHelpers::Made(const Job& job, const Result<void, FileError>& outcome) {
    // Not taken before it is made: the front is the oldest untaken.
    m_outcomes[job.number - m_taken] = outcome;
}

std::optional<Result<void, FileError>> CopyHelpers::WriteStream(std::unique_lock<std::mutex>& hold,
                                                                Job& job) {
    Stream::State& s = *job.stream;
    for (;;) {
        s.more.wait(hold, [&] { return !s.pieces.empty() || s.closed || s.dropped || m_closing; });
        if (s.pieces.empty()) break;
        auto [piece, len] = std::move(s.pieces.front());
        s.pieces.pop_front();
        const bool skip = s.failed || s.dropped;
        hold.unlock();
        const bool written = skip || job.copy->Append(piece.get(), len);
        hold.lock();
        if (!written) s.failed = true;
        m_spare.push_back(std::move(piece));
        --m_waitingPieces;
        m_done.notify_all();
    }
    const bool made = s.closed && !s.dropped;
    job.number = s.number;
    const bool keep = s.keep;
    const bool failed = s.failed;
    const int64_t lastWriteTime = s.lastWriteTime;
    const bool readOnly = s.readOnly;
    hold.unlock();
    std::optional<Result<void, FileError>> outcome;
    if (made && failed) outcome = FileError::HostIo;
    // Its writeback started as soon as it is whole: the sync that makes the
    // backup durable finds little left, and the disk works while the next are read.
    if (made && !failed) {
        outcome = job.copy->Seal(lastWriteTime, readOnly, true);
        if (*outcome && !keep) outcome = job.copy->Publish();
    }
    // Kept, it waits unnamed (its descriptor open) for its owner's sync.
    const bool kept = keep && outcome && *outcome;
    if (!kept) job.copy.reset();
    hold.lock();
    if (kept) s.made = std::move(job.copy);
    return outcome;
}

}  // namespace platform
