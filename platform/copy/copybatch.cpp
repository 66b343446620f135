#include "platform/copy/copybatch.h"

#include <algorithm>
#include <atomic>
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

bool SyncAll(const std::vector<std::string>& folders) {
    bool ok = true;
    for (const std::string& folder : folders) ok = SyncFileSystem(folder) && ok;
    return ok;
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

// The sync, then the names, on a thread of their own, so that the disk's wait
// and the links overlap the next batch's copies; where no thread can be had,
// made here at once.
std::future<bool> SettleInBackground(std::vector<std::string> folders, CopyBatch::Copies& copies,
                                     const std::atomic<bool>& abandoned) {
    auto settle = [folders = std::move(folders), &copies, &abandoned] {
        return PublishAll(copies, SyncAll(folders), abandoned);
    };
    try {
        return std::async(std::launch::async, settle);
    } catch (const std::system_error&) {
        std::promise<bool> settled;
        settled.set_value(settle());
        return settled.get_future();
    }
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

std::optional<Result<void, FileError>> CopyBatch::TakeMade(bool wait) {
    if (!m_helpers) return std::nullopt;
    return m_helpers->TakeOldest(wait);
}

Result<CopyBatch::Held, FileError> CopyBatch::Hold(std::unique_ptr<fat::HostCopy> sealed,
                                                   uint64_t bytes) {
    if (m_durability == CopyDurability::Writeback) {
        ++m_taken;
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
    if (sealed->deferred()) {
        if (m_helpers && m_helpers->GiveToMake(*sealed, bytes)) {
            held = Held::WithHelper;
        } else {
            ZLV_TRY(sealed->Make());
        }
    }
    ++m_taken;
    m_held.push_back(std::move(sealed));
    m_heldBytes += bytes;
    if (m_held.size() < kMaxHeld && m_heldBytes < kMaxHeldBytes) return held;
    // The sync finds every copy of the batch made.
    if (m_helpers) m_helpers->WaitMade();
    PublishSynced();
    m_syncing = std::move(m_held);
    m_held.clear();
    m_heldBytes = 0;
    m_sync = SettleInBackground(FileSystemsOf(m_syncing), m_syncing, m_abandoned);
    return held;
}

std::vector<std::string> CopyBatch::FileSystemsOf(const Copies& copies) {
    std::vector<uint64_t> devices;
    std::vector<std::string> folders;
    for (const auto& copy : copies) {
        if (copy->lost()) continue;
        const uint64_t device = copy->device();
        if (std::find(devices.begin(), devices.end(), device) != devices.end()) continue;
        devices.push_back(device);
        folders.push_back(copy->folder());
        auto seen = [device](const Written& w) { return w.device == device; };
        if (std::none_of(m_written.begin(), m_written.end(), seen)) {
            m_written.push_back({device, copy->folder()});
        }
    }
    return folders;
}

void CopyBatch::PublishSynced() {
    if (!m_sync.valid()) return;
    Settled(m_syncing, m_sync.get());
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
        Settled(m_held, PublishAll(m_held, SyncAll(FileSystemsOf(m_held)), m_abandoned));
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
