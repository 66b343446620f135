#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/copy/stopprobe.h"
#include "platform/drivefiles.h"
#include "platform/host/hostfolder.h"
#include "platform/result.h"

namespace platform {

namespace fat {
class HostCopy;
}
class CopyHelpers;

// What a batch of copies waits for before it puts them in place.
enum class CopyDurability {
    // One sync of their file system first; each copy's hash is kept for a
    // read-back. For copies whose source is about to be deleted.
    StableStorage,
    // Nothing: each is renamed into place when sealed and reaches the disk
    // with the kernel's writeback. For copies whose source stays.
    Writeback,
};

// Finished copies. Waiting for stable storage they are held (unnamed, or under
// temporary names) until one sync of their file system has put their data
// there; only then are they named, so a final name never holds a partial
// copy, even after a crash. A full batch (by files or by bytes) is synced in
// the background while the next ones fill, and named while the next one is
// synced: a few full batches are on their way at once, as many as the open
// descriptors allow (kMaxSettling at most), the walk waiting beyond.
class CopyBatch {
  public:
    // Small copies may be made by `helpers` threads (none: every copy is made
    // on the caller's thread), and the big ones written by them as they are
    // read; held for stable storage, they are named after the batch's sync
    // as the others are.
    explicit CopyBatch(CopyDurability durability = CopyDurability::StableStorage,
                       size_t helpers = 0);
    ~CopyBatch();  // copies still held are removed
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    enum class Held {
        Settled,     // published, or held for the batch's sync
        WithHelper,  // being made by a helper: its outcome comes from TakeMade
    };
    // Left to the writeback, a copy is published at once: the publish's error
    // is that copy's; a deferred or streamed one goes to a helper. Held for
    // stable storage, it is published with its batch; a deferred or streamed
    // one is made by a helper meanwhile, and a batch is synced only once all
    // of its are made.
    [[nodiscard]] Result<Held, FileError> Hold(std::unique_ptr<fat::HostCopy> sealed,
                                               uint64_t bytes);
    // Whether a copy of this many bytes is to be made deferred, for a helper.
    bool Defers(uint64_t bytes) const;
    // Whether a copy of this many bytes, begun on the host, is to be written
    // by a helper as it is read (HandOver).
    bool Streams(uint64_t bytes) const;
    // The side of a begun copy that takes its pieces for a helper to write;
    // the copy itself where no helper can be had.
    std::unique_ptr<fat::HostCopy> HandOver(std::unique_ptr<fat::HostCopy> begun);
    // The outcome of the oldest copy a helper took whose outcome was not
    // taken yet, in the order they were held: waited for when `wait`, else
    // none while it is not made. None when no copy is with a helper.
    std::optional<Result<void, FileError>> TakeMade(bool wait);
    // Copies taken so far, and how many of the first ones are settled: synced
    // and named, or dropped (a failed sync, which Finish reports). A copy's number is
    // `taken() - 1` right after it was held.
    size_t taken() const { return m_taken; }
    size_t settled() const { return m_settled; }
    // Publishes what is held and syncs again, root's file system too (the
    // folders made there): on true every copy of this batch is in place, and
    // on stable storage where the batch waits for it.
    bool Finish(const std::string& root);
    CopyDurability durability() const { return m_durability; }
    // Copies are made unnamed where this process can name such a file later
    // (by its descriptor, or through /proc/self/fd where the kernel refuses that).
    bool unnamedCopies() const { return m_unnamedCopies; }
    // What each copy of the batch asks between its pieces; a copy that hears
    // yes ends as not done (FileError::Stopped), its temporary removed.
    void StopWhen(StopProbe probe) { m_stop = std::move(probe); }
    const StopProbe& stopProbe() const { return m_stop; }
    // The copies' folder held open, for the copies made one after the other
    // in one folder; empty where it cannot be opened.
    std::shared_ptr<const HostFolder> FolderFor(const std::string& destination);

    static constexpr size_t kMaxHeld = 256;
    // Bigger copies are written by a helper piece by piece as they are read.
    static constexpr uint64_t kMaxDeferredBytes = uint64_t{256} << 10;
    static constexpr uint64_t kMaxHeldBytes = uint64_t{64} << 20;
    static constexpr size_t kMaxSettling = 3;

    using Copies = std::vector<std::unique_ptr<fat::HostCopy>>;

  private:
    struct Written {
        uint64_t device = 0;
        std::string folder;
    };
    struct Synced {
        bool ok = false;
        std::vector<Written> fileSystems;  // those the batch lies on
    };
    // A full batch on its way to its names: synced on a thread of its own,
    // then named on another.
    struct Settling {
        Copies copies;
        std::shared_future<Synced> sync;
        std::shared_future<bool> named;  // every copy in place
    };
    // One folder of each file system the copies lie on.
    static std::vector<Written> FileSystemsOf(const Copies& copies);
    static bool SyncAll(const std::vector<Written>& fileSystems);
    void NoteWritten(const std::vector<Written>& fileSystems);
    // The batch synced once the helpers have made its copies (those they
    // were given before the made-th) and the batch before is synced, and
    // named once it is synced and the batch before is named, so that the
    // disk's wait and the names overlap the next batches' copies.
    void SettleInBackground(Settling& settling, size_t made, const Settling* before);
    // The batch being filled sent on its way, however full.
    void SendHeld();
    // Those batches whose names are done counted as settled, oldest first.
    void Advance();
    // Waits until the oldest batch on its way is synced and named.
    void SettleOldest();
    // Counts a batch as settled, and its failure if not every copy was placed.
    void Settled(Copies& copies, bool placed);

    CopyDurability m_durability;
    bool m_unnamedCopies = false;
    RecentFolder m_folder;
    Copies m_held;
    uint64_t m_heldBytes = 0;
    size_t m_taken = 0;
    size_t m_settled = 0;
    std::deque<Settling> m_settling;       // oldest first
    size_t m_depth = 1;                    // full batches on their way at most
    std::atomic<bool> m_abandoned{false};  // the batch goes unfinished: name no more
    std::vector<Written> m_written;        // one folder of each file system written to
    bool m_failed = false;
    StopProbe m_stop;
    std::unique_ptr<CopyHelpers> m_helpers;
};

// Reads a host copy back from the device (its cached pages dropped first) and
// compares it with what was written.
bool ReadsBackEqual(const std::string& path, const CopyReport& written);

}  // namespace platform
