#include "platform/copy/copybatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>

#include <sys/resource.h>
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

// Unnamed copies stay open until published: copies held for a sync (two
// batches at most) are made unnamed only where the descriptors suffice, so a
// low limit costs speed, never a copy.
bool UnnamedCopiesFit(CopyDurability durability) {
    if (access("/proc/self/fd", X_OK) != 0) return false;
    if (durability == CopyDurability::Writeback) return true;
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
           limit.rlim_cur >= 2 * CopyBatch::kMaxHeld + kOtherDescriptors;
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
    : m_durability(durability), m_unnamedCopies(UnnamedCopiesFit(durability)) {
    if (helpers != 0) m_helpers = std::make_unique<CopyHelpers>(helpers);
}

CopyBatch::~CopyBatch() {
    // The sync still reads the folders' names; the copies go after it, unnamed.
    m_abandoned = true;
    if (m_sync.valid()) m_sync.wait();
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
    NameSynced(false);
    if (m_held.size() < kMaxHeld && m_heldBytes < kMaxHeldBytes) return held;
    // The batch before is named and its descriptors closed: at most two are held.
    PublishSynced();
    m_syncing = std::move(m_held);
    m_held.clear();
    m_heldBytes = 0;
    m_sync = SettleInBackground(m_helpers ? m_helpers->given() : 0);
    return held;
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

std::future<CopyBatch::Synced> CopyBatch::SettleInBackground(size_t made) {
    // Only this thread looks at the batch until the sync's outcome is taken.
    auto settle = [this, made] {
        if (m_helpers) m_helpers->WaitMadeBefore(made);
        Synced synced{false, FileSystemsOf(m_syncing)};
        synced.ok = SyncAll(synced.fileSystems);
        if (!m_helpers) synced.ok = PublishAll(m_syncing, synced.ok, m_abandoned);
        return synced;
    };
    try {
        return std::async(std::launch::async, settle);
    } catch (const std::system_error&) {
        std::promise<Synced> settled;
        settled.set_value(settle());
        return settled.get_future();
    }
}

void CopyBatch::NameSynced(bool wait) {
    if (!m_helpers || !m_sync.valid()) return;
    if (!wait && m_sync.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const Synced synced = m_sync.get();
    NoteWritten(synced.fileSystems);
    m_synced = synced.ok;
    if (!synced.ok) return;
    for (const auto& copy : m_syncing) {
        if (copy->lost()) continue;
        if (!m_helpers->GiveToName(*copy) && !copy->Publish()) m_nameFailed = true;
    }
}

void CopyBatch::PublishSynced() {
    if (!m_helpers) {
        if (!m_sync.valid()) return;
        const Synced synced = m_sync.get();
        NoteWritten(synced.fileSystems);
        Settled(m_syncing, synced.ok);
        return;
    }
    NameSynced(true);
    if (!m_synced) return;
    m_helpers->WaitNamed();
    const bool placed = *m_synced && m_helpers->AllNamed() && !m_nameFailed;
    m_synced.reset();
    m_nameFailed = false;
    Settled(m_syncing, placed);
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
    PublishSynced();
    if (!m_held.empty()) {
        const std::vector<Written> fileSystems = FileSystemsOf(m_held);
        NoteWritten(fileSystems);
        Settled(m_held, PublishAll(m_held, SyncAll(fileSystems), m_abandoned));
    }
    // The names of the last batch, and the folders made meanwhile.
    if (!SyncFileSystem(root)) m_failed = true;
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
