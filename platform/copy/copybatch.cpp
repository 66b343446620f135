#include "platform/copy/copybatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/copy/copyhelpers.h"
#include "platform/copy/hostcopy.h"
#include "platform/copy/readback.h"
#include "platform/host/hostfs.h"

namespace platform {

namespace {

// Descriptors besides the held copies: the read-back's, the folders', the
// toolkit's and the volume's, with room to spare.
constexpr rlim_t kOtherDescriptors = 320;

// How many full batches of unnamed copies the descriptors hold besides the one filling.
size_t UnnamedBatchesBeside() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kOtherDescriptors) return 0;
    const size_t batches = (limit.rlim_cur - kOtherDescriptors) / CopyBatch::kMaxHeld;
    return batches > 0 ? batches - 1 : 0;
}

// Unnamed copies stay open until published: copies held for a sync (two
// batches at least) are made unnamed only where the descriptors suffice, so a
// low limit costs speed, never a copy.
bool UnnamedCopiesFit(CopyDurability durability) {
    if (access("/proc/self/fd", X_OK) != 0) return false;
    return durability == CopyDurability::Writeback || UnnamedBatchesBeside() >= 1;
}

// Copies under temporary names are closed while they wait: only memory bounds those.
size_t SettlingDepth(bool unnamed) {
    if (!unnamed) return CopyBatch::kMaxSettling;
    return std::clamp<size_t>(UnnamedBatchesBeside(), 1, CopyBatch::kMaxSettling);
}

// Names copies once their data is synced; without a good sync the data may
// not be there, and they are dropped. True when every one is in place.
bool PublishAll(CopyBatch::Copies& copies, bool synced, const std::atomic<bool>& abandoned) {
    if (!synced) return false;
    bool placed = true;
    for (const auto& copy : copies) {
        if (abandoned) return false;
        // A helper could not make it: its own failure, counted as it was taken.
        if (copy->lost()) continue;
        if (!copy->Publish()) placed = false;
    }
    return placed;
}

}  // namespace

CopyBatch::CopyBatch(CopyDurability durability, size_t helpers)
    : m_durability(durability),
      m_unnamedCopies(UnnamedCopiesFit(durability)),
      m_depth(SettlingDepth(m_unnamedCopies)) {
    if (helpers != 0) m_helpers = std::make_unique<CopyHelpers>(helpers);
}

CopyBatch::~CopyBatch() {
    // The sync still reads the folders' names; the copies go after it, unnamed.
    m_abandoned = true;
    for (const Settling& settling : m_settling) settling.named.wait();
}

std::shared_ptr<const HostFolder> CopyBatch::FolderFor(const std::string& destination) {
    return m_folder.For(FolderOf(destination));
}

bool CopyBatch::Defers(uint64_t bytes) const {
    return m_helpers != nullptr && bytes <= kMaxDeferredBytes;
}

bool CopyBatch::Streams(uint64_t bytes) const {
    return m_helpers != nullptr && bytes > kMaxDeferredBytes;
}

std::unique_ptr<fat::HostCopy> CopyBatch::HandOver(std::unique_ptr<fat::HostCopy> begun) {
    if (!m_helpers) return begun;
    auto stream = m_helpers->Open(begun);
    if (!stream) return begun;
    return fat::HostCopy::Streamed(std::move(stream));
}

std::optional<Result<void, FileError>> CopyBatch::TakeMade(bool wait) {
    if (!m_helpers) return std::nullopt;
    return m_helpers->TakeOldest(wait);
}

Result<CopyBatch::Held, FileError> CopyBatch::Hold(std::unique_ptr<fat::HostCopy> sealed,
                                                   uint64_t bytes) {
    sealed->ForgetDigest();  // taken when it was sealed
    if (m_durability == CopyDurability::Writeback) {
        ++m_taken;
        if (sealed->streamed()) {
            (void)sealed->Publish();  // the helper publishes it, in its turn
            return Held::WithHelper;
        }
        if (sealed->deferred() && m_helpers && m_helpers->Give(sealed, bytes)) {
            return Held::WithHelper;
        }
        ++m_settled;
        ZLV_TRY(sealed->Publish());
        return Held::Settled;
    }
    // Made and kept unnamed until the batch's sync; where no helper can be
    // had, made here, its failure known before it is numbered.
    Held held = Held::Settled;
    if (sealed->streamed()) {
        (void)sealed->Make();  // its helper makes it; the outcome comes in its turn
        held = Held::WithHelper;
    } else if (sealed->deferred()) {
        if (m_helpers && m_helpers->GiveToMake(*sealed, bytes)) {
            held = Held::WithHelper;
        } else {
            ZLV_TRY(sealed->Make());
        }
    }
    ++m_taken;
    m_held.push_back(std::move(sealed));
    m_heldBytes += bytes;
    Advance();
    if (m_held.size() < kMaxHeld && m_heldBytes < kMaxHeldBytes) return held;
    SendHeld();
    // Its descriptors stay open until named: so many batches at most.
    while (m_settling.size() > m_depth) SettleOldest();
    return held;
}

void CopyBatch::SendHeld() {
    const Settling* before = m_settling.empty() ? nullptr : &m_settling.back();
    Settling& sent = m_settling.emplace_back();
    sent.copies = std::move(m_held);
    m_held.clear();
    m_heldBytes = 0;
    SettleInBackground(sent, m_helpers ? m_helpers->given() : 0, before);
}

std::vector<CopyBatch::Written> CopyBatch::FileSystemsOf(const Copies& copies) {
    std::vector<Written> fileSystems;
    for (const auto& copy : copies) {
        if (copy->lost()) continue;
        const uint64_t device = copy->device();
        auto same = [device](const Written& w) { return w.device == device; };
        if (std::none_of(fileSystems.begin(), fileSystems.end(), same)) {
            fileSystems.push_back({device, copy->folder()});
        }
    }
    return fileSystems;
}

bool CopyBatch::SyncAll(const std::vector<Written>& fileSystems) {
    bool ok = true;
    for (const Written& w : fileSystems) ok = SyncFileSystem(w.folder) && ok;
    return ok;
}

void CopyBatch::NoteWritten(const std::vector<Written>& fileSystems) {
    for (const Written& w : fileSystems) {
        auto same = [&w](const Written& seen) { return seen.device == w.device; };
        if (std::none_of(m_written.begin(), m_written.end(), same)) m_written.push_back(w);
    }
}

// Runs `work` on a thread of its own; here, where no thread can be had.
template <class Work>
auto OnAThreadOfItsOwn(Work work) -> std::shared_future<decltype(work())> {
    try {
        return std::async(std::launch::async, std::move(work)).share();
    } catch (const std::system_error&) {
        std::promise<decltype(work())> done;
        done.set_value(work());
        return done.get_future().share();
    }
}

void CopyBatch::SettleInBackground(Settling& settling, size_t made, const Settling* before) {
    // Only these threads look at the batch until its names' outcome is taken.
    std::shared_future<Synced> syncBefore;
    std::shared_future<bool> namedBefore;
    if (before != nullptr) {
        syncBefore = before->sync;
        namedBefore = before->named;
    }
    // One sync at a time: the one before may have written this batch's data too.
    settling.sync = OnAThreadOfItsOwn([this, &copies = settling.copies, made, syncBefore] {
        if (syncBefore.valid()) syncBefore.wait();
        if (m_helpers) m_helpers->WaitMadeBefore(made);
        Synced synced{false, FileSystemsOf(copies)};
        synced.ok = SyncAll(synced.fileSystems);
        return synced;
    });
    // Named after the batch before, while the next batch is synced: the
    // names of one folder go one at a time in the file system anyway.
    settling.named =
        OnAThreadOfItsOwn([this, &copies = settling.copies, sync = settling.sync, namedBefore] {
            if (namedBefore.valid()) namedBefore.wait();
            return PublishAll(copies, sync.get().ok, m_abandoned);
        });
}

void CopyBatch::Advance() {
    while (!m_settling.empty() && m_settling.front().named.wait_for(std::chrono::seconds(0)) ==
                                      std::future_status::ready) {
        SettleOldest();
    }
}

void CopyBatch::SettleOldest() {
    Settling& oldest = m_settling.front();
    const bool placed = oldest.named.get();
    NoteWritten(oldest.sync.get().fileSystems);
    Settled(oldest.copies, placed);
    m_settling.pop_front();
}

void CopyBatch::Settled(Copies& copies, bool placed) {
    if (!placed) m_failed = true;
    m_settled += copies.size();
    copies.clear();
}

bool CopyBatch::Finish(const std::string& root) {
    // What the caller did not take is made all the same.
    if (m_helpers) m_helpers->WaitMade();
    if (m_durability == CopyDurability::Writeback) return !m_failed;
    if (!m_held.empty()) SendHeld();
    while (!m_settling.empty()) SettleOldest();
    // The names of the last batch, and the folders made meanwhile: one sync
    // of each file system, root's among them.
    struct stat rootStat {};
    if (stat(root.c_str(), &rootStat) == 0) {
        NoteWritten({{rootStat.st_dev, root}});
    } else if (!SyncFileSystem(root)) {
        m_failed = true;
    }
    for (const Written& w : m_written) {
        if (!SyncFileSystem(w.folder)) m_failed = true;
    }
    m_written.clear();
    return !m_failed;
}

bool ReadsBackEqual(const std::string& path, const CopyReport& written) {
    // One copy alone: nothing to gather into a ring.
    return ReadBackQueue(ReadBackQueue::Reads::Advice).ReadsBackEqual(path, written);
}

}  // namespace platform
