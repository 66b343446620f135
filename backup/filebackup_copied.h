#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/drivefiles.h"

// The drive's files copied whole in this run, with the size and time they had
// when copied and where their copy went: a move deletes only these very
// files, and only after their copy reads back equal. A record belongs to the
// entry that was copied, not to its path: two entries that a damaged card
// gives the same path never share one. A record costs some 50 bytes and its
// name (and, until its copy is read back, its digest); past `limit` of them a
// file copied simply stays on the card, so that memory stays bounded on a
// card of millions of files.
class CopiedFiles {
  public:
    static constexpr size_t kDefaultLimit = size_t{1} << 20;
    // Copies go below hostRoot under the drive path's folders ("E:\\A\\B.JPG"
    // to hostRoot + "A/B.JPG"); only a copy put elsewhere costs a path of its own.
    explicit CopiedFiles(std::string hostRoot, size_t limit = kDefaultLimit)
        : m_hostRoot(std::move(hostRoot)), m_limit(limit) {}

    struct Copy {
        uint64_t size = 0;
        int64_t lastWriteTime = 0;
        uint64_t entryOffset = 0;
        uint32_t firstCluster = 0;
        uint32_t folder = 0;             // in the folder table
        uint32_t name = 0;               // in the names
        uint32_t hostPath = kBelowRoot;  // in the names
    };

    // For a whole copy (written.bytes the entry's size: one of another length
    // never reads back equal): where its record lies in the order of copies.
    // None when the limit is reached: the file stays on the card.
    std::optional<size_t> Add(const std::string& drivePath, const platform::FindData& entry,
                              const std::string& hostPath, const platform::CopyReport& written);
    // Where the copy of the same file lies in the order of copies, if it is
    // unchanged since it was copied.
    std::optional<size_t> Find(const std::string& drivePath, const platform::FindData& entry) const;
    // Whether a copy of the entry at that place was made, changed since or not.
    bool Recorded(const std::string& drivePath, const platform::FindData& entry) const {
        return Lookup(drivePath, entry.entryOffset).has_value();
    }
    // Forgets the copies whose entry's place (FindData::entryOffset) the test
    // picks; how many went.
    size_t DropIf(const std::function<bool(uint64_t entryOffset)>& pick);
    // Some copied file lies below this drive folder (ending in a backslash).
    bool HoldsBelow(const std::string& driveFolder) const;
    bool Empty() const { return m_copies.empty(); }
    // The copies in the order they were made (a walk of the card meets them
    // in this order again); null past the end.
    const Copy* At(size_t position) const {
        return position < m_copies.size() ? &m_copies[position] : nullptr;
    }
    // Where the copy at this position went.
    std::string HostPathAt(size_t position) const;
    // What was written of it (the whole file, its size), to be read back;
    // none once its read-back has shown equal or different.
    std::optional<platform::CopyReport> WrittenAt(size_t position) const;

    // What the copy's read-back from the disk showed (Asked: under way); a
    // copy made again is not read back yet.
    enum class ReadBack : uint8_t { NotYet, Asked, Equal, Differs };
    ReadBack ReadBackAt(size_t position) const {
        return position < m_readBacks.size() ? m_readBacks[position] : ReadBack::NotYet;
    }
    // Shown equal or different, the copy's digest goes.
    void SetReadBack(size_t position, ReadBack result);

  private:
    static constexpr uint32_t kBelowRoot = UINT32_MAX;
    static constexpr uint32_t kNone = UINT32_MAX;

    // Names one after another in blocks that never move, each ended by a NUL
    // (no name of a drive or host path holds one).
    class Names {
      public:
        static bool Fits(std::string_view name) { return name.size() < kMask; }
        // Where the name went; it must fit.
        uint32_t Add(std::string_view name);
        const char* At(uint32_t at) const {
            return m_blocks[at >> kBlockBits].data() + (at & kMask);
        }

      private:
        static constexpr uint32_t kBlockBits = 16;
        static constexpr uint32_t kMask = (uint32_t{1} << kBlockBits) - 1;
        std::vector<std::string> m_blocks;
    };

    struct Folder {
        uint32_t index = 0;
        uint32_t copies = 0;  // records in it now
    };

    std::string HostPathOf(const std::string& driveFolder, const char* name) const;
    // The record of this very entry, if any.
    std::optional<size_t> Lookup(const std::string& drivePath, uint64_t entryOffset) const;
    void Index(size_t position);
    void Place(size_t position);
    void Reindex(size_t slots);

    std::string m_hostRoot;
    size_t m_limit;
    std::deque<Copy> m_copies;         // in the order they were made
    std::deque<ReadBack> m_readBacks;  // one for each copy
    // What each copy not read back yet was written with, by position.
    std::unordered_map<uint32_t, platform::Digest> m_digests;
    using Folders = std::map<std::string, Folder>;  // by drive folder, with its backslash
    Folders m_folders;
    std::vector<Folders::iterator> m_folderAt;  // by index
    Names m_names;
    std::vector<uint32_t> m_slots;  // positions, open addressing by entry offset
};
