#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/drivefiles.h"

// The drive's files copied whole in this run, with the size and time they had
// when copied and where their copy went: a move deletes only these very
// files, and only after their copy reads back equal. A record belongs to the
// entry that was copied, not to its path: two entries that a damaged card
// gives the same path never share one. At most `limit` are
// kept, so memory stays bounded however many files a card holds; a file
// copied beyond it simply stays on the card.
class CopiedFiles {
  public:
    static constexpr size_t kDefaultLimit = 65536;
    // Copies go below hostRoot under the drive path's folders ("E:\\A\\B.JPG"
    // to hostRoot + "A/B.JPG"); only a copy put elsewhere costs a path of its own.
    explicit CopiedFiles(std::string hostRoot, size_t limit = kDefaultLimit)
        : m_hostRoot(std::move(hostRoot)), m_limit(limit) {}

    struct Copy {
        uint64_t size = 0;
        int64_t lastWriteTime = 0;
        uint32_t firstCluster = 0;
        std::string hostPath;  // empty: the one below the host root
        platform::CopyReport written;
        size_t position = 0;  // in the order the copies were made
    };

    // False when the limit is reached: the file stays on the card.
    bool Add(const std::string& drivePath, const platform::FindData& entry,
             const std::string& hostPath, const platform::CopyReport& written);
    // The copy of the same file, unchanged since it was copied; null when none.
    const Copy* Find(const std::string& drivePath, const platform::FindData& entry) const;
    bool Holds(const std::string& drivePath, const platform::FindData& entry) const {
        return Find(drivePath, entry) != nullptr;
    }
    // Forgets the copies whose entry's place (FindData::entryOffset) the test
    // picks; how many went.
    size_t DropIf(const std::function<bool(uint64_t entryOffset)>& pick);
    // Some copied file lies below this drive folder (ending in a backslash).
    bool HoldsBelow(const std::string& driveFolder) const;
    bool Empty() const { return m_files.empty(); }
    // The copies in the order they were made (a walk of the card meets them
    // in this order again); null past the end.
    const Copy* At(size_t position) const {
        return position < m_order.size() ? &m_order[position]->second : nullptr;
    }
    // Where the copy at this position went.
    std::string HostPathAt(size_t position) const;

  private:
    std::string HostPathOf(const std::string& drivePath) const;

    std::string m_hostRoot;
    size_t m_limit;
    using Key = std::pair<std::string, uint64_t>;  // the drive path and the entry's place
    std::map<Key, Copy> m_files;
    std::vector<std::map<Key, Copy>::iterator> m_order;
};
