/*
 * Keeps the record of copied files in parallel tables tied together by position: the copies, their
 * read-back states and, until a read-back settles, their digests. Add fills them and files the
 * position in a hash table keyed by entry offset, which Lookup probes for Find and Recorded.
 * Folder paths are stored once in a map and names in append-only blocks, so a record holds only
 * small indexes. DropIf is the one step that shifts positions, so a position obtained before it
 * must not be used after it.
 */
#include "backup/filebackup_copied.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The slot count must be a power of two, since the mask slots - 1 stands in for a modulo; growth
// from 1024 by doubling keeps it so.
size_t SlotOf(uint64_t entryOffset, size_t slots) {
    uint64_t x = entryOffset;  // splitmix64's finalizer
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return static_cast<size_t>(x ^ (x >> 31)) & (slots - 1);
}

// "E:\\A\\B.JPG" as "E:\\A\\" and "B.JPG".
std::pair<std::string, std::string_view> SplitDrivePath(const std::string& drivePath) {
    const size_t cut = drivePath.rfind('\\') + 1;  // npos + 1: no folder
    // The folder is a copy, but the name is a view into drivePath and lives only as long as that
    // string.
    return {drivePath.substr(0, cut), std::string_view(drivePath).substr(cut)};
}

}  // namespace

uint32_t CopiedFiles::Names::Add(std::string_view name) {
    const size_t block = size_t{1} << kBlockBits;
    // The extra 1 is the closing NUL, and a name never spans two blocks: with 65,530 bytes used, a
    // name of 10 needs 65,541 > 65,536 and opens a new block.
    if (m_blocks.empty() || m_blocks.back().size() + name.size() + 1 > block) {
        m_blocks.emplace_back().reserve(block);
    }
    std::string& last = m_blocks.back();
    // Block number in the high bits, offset in the low 16: offset 5 in the third block gives (2 <<
    // 16) | 5 = 131,077.
    const auto at = static_cast<uint32_t>(((m_blocks.size() - 1) << kBlockBits) | last.size());
    last.append(name).push_back('\0');
    return at;
}

std::optional<size_t> CopiedFiles::Add(const std::string& drivePath,
                                       const platform::FindData& entry, const std::string& hostPath,
                                       const platform::CopyReport& written) {
    // Neither a name nor a host path comes near a block's size; one that did stays.
    if (!Names::Fits(drivePath) || !Names::Fits(hostPath)) return std::nullopt;
    std::optional<size_t> known = Lookup(drivePath, entry.entryOffset);
    if (!known) {
        // The limit stops only new records; an entry copied again still updates the one it has.
        if (m_copies.size() >= m_limit) return std::nullopt;
        auto [folder, name] = SplitDrivePath(drivePath);
        auto it = m_folders.find(folder);
        if (it == m_folders.end()) {
            const auto index = static_cast<uint32_t>(m_folderAt.size());
            it = m_folders.emplace(std::move(folder), Folder{index, 0}).first;
            // Map iterators survive later inserts and no folder is ever erased, so the index
            // stored in a record stays good.
            m_folderAt.push_back(it);
        }
        Copy& added = m_copies.emplace_back();
        m_readBacks.push_back(ReadBack::NotYet);
        added.entryOffset = entry.entryOffset;
        added.folder = it->second.index;
        added.name = m_names.Add(name);
        ++it->second.copies;
        known = m_copies.size() - 1;
        Index(*known);
    }
    Copy& copy = m_copies[*known];
    const std::string& folder = m_folderAt[copy.folder]->first;
    // A path that can be rebuilt from folder and name is not stored, only marked.
    copy.hostPath =
        hostPath == HostPathOf(folder, m_names.At(copy.name)) ? kBelowRoot : m_names.Add(hostPath);
    copy.size = entry.size;
    copy.lastWriteTime = entry.lastWriteTime;
    copy.firstCluster = entry.firstCluster;
    m_digests[static_cast<uint32_t>(*known)] = written.digest;
    // An earlier Equal says nothing about the bytes just written, so the state starts over along
    // with the new digest.
    m_readBacks[*known] = ReadBack::NotYet;
    return known;
}

std::optional<platform::CopyReport> CopiedFiles::WrittenAt(size_t position) const {
    const auto it = m_digests.find(static_cast<uint32_t>(position));
    if (it == m_digests.end()) return std::nullopt;
    return platform::CopyReport{m_copies[position].size, false, true, it->second};
}

void CopiedFiles::SetReadBack(size_t position, ReadBack result) {
    if (position >= m_readBacks.size()) return;
    m_readBacks[position] = result;
    // Asked keeps the digest, because the read-back under way still has to be compared with it.
    if (result == ReadBack::Equal || result == ReadBack::Differs) {
        m_digests.erase(static_cast<uint32_t>(position));
    }
}

std::string CopiedFiles::HostPathOf(const std::string& driveFolder, const char* name) const {
    // "E:\\" and the folders below it.
    std::string path =
        m_hostRoot + (driveFolder.size() > 3 ? driveFolder.substr(3) : std::string());
    // Only the part after the root is converted, so a backslash in the root itself survives:
    // "E:\\A\\" adds "A/".
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(m_hostRoot.size()), path.end(), '\\',
                 '/');
    return path.append(name);
}

std::string CopiedFiles::HostPathAt(size_t position) const {
    if (position >= m_copies.size()) return {};
    const Copy& copy = m_copies[position];
    if (copy.hostPath != kBelowRoot) return m_names.At(copy.hostPath);
    return HostPathOf(m_folderAt[copy.folder]->first, m_names.At(copy.name));
}

std::optional<size_t> CopiedFiles::Lookup(const std::string& drivePath,
                                          uint64_t entryOffset) const {
    // Without slots the mask would wrap round and the probe would read outside the table.
    if (m_slots.empty()) return std::nullopt;
    const auto [folder, name] = SplitDrivePath(drivePath);
    auto it = m_folders.find(folder);
    if (it == m_folders.end()) return std::nullopt;
    // The loop ends because Index always leaves free slots, and a free slot means the entry was
    // never placed.
    for (size_t slot = SlotOf(entryOffset, m_slots.size());;
         slot = (slot + 1) & (m_slots.size() - 1)) {
        const uint32_t position = m_slots[slot];
        if (position == kNone) return std::nullopt;
        const Copy& copy = m_copies[position];
        // The offset alone does not decide: folder and name must match too.
        if (copy.entryOffset == entryOffset && copy.folder == it->second.index &&
            name == m_names.At(copy.name)) {
            return position;
        }
    }
}

std::optional<size_t> CopiedFiles::Find(const std::string& drivePath,
                                        const platform::FindData& entry) const {
    const std::optional<size_t> position = Lookup(drivePath, entry.entryOffset);
    if (!position) return std::nullopt;
    const Copy& copy = m_copies[*position];
    if (copy.size != entry.size || copy.lastWriteTime != entry.lastWriteTime ||
        copy.firstCluster != entry.firstCluster) {
        return std::nullopt;
    }
    return position;
}

void CopiedFiles::Index(size_t position) {
    // At most seven slots in eight taken: probes stay short.
    if ((position + 1) * 8 > m_slots.size() * 7) {
        // The first record makes 1024 slots; 896 records fit (896 * 8 = 1024 * 7) and the 897th
        // doubles the table. Reindex places the new record too, so it needs no Place of its own.
        Reindex(std::max<size_t>(1024, m_slots.size() * 2));
    } else {
        Place(position);
    }
}

void CopiedFiles::Place(size_t position) {
    size_t slot = SlotOf(m_copies[position].entryOffset, m_slots.size());
    while (m_slots[slot] != kNone) slot = (slot + 1) & (m_slots.size() - 1);
    m_slots[slot] = static_cast<uint32_t>(position);
}

void CopiedFiles::Reindex(size_t slots) {
    m_slots.assign(slots, kNone);
    for (size_t position = 0; position < m_copies.size(); ++position) Place(position);
}

bool CopiedFiles::HoldsBelow(const std::string& driveFolder) const {
    // Paths with a common prefix are neighbours in the sorted map, so the scan can stop at the
    // first that differs. Folders emptied by DropIf remain there with a count of zero, hence the
    // check.
    for (auto it = m_folders.lower_bound(driveFolder);
         it != m_folders.end() && it->first.compare(0, driveFolder.size(), driveFolder) == 0;
         ++it) {
        if (it->second.copies != 0) return true;
    }
    return false;
}

// Closes the gaps in place and keeps the order: dropping position 1 of four moves 2 to 1 and 3 to
// 2. Names of dropped records stay in their blocks.
size_t CopiedFiles::DropIf(const std::function<bool(uint64_t entryOffset)>& pick) {
    size_t kept = 0;
    std::unordered_map<uint32_t, platform::Digest> digests;
    for (size_t k = 0; k < m_copies.size(); ++k) {
        const Copy& copy = m_copies[k];
        if (pick(copy.entryOffset)) {
            --m_folderAt[copy.folder]->second.copies;
            continue;
        }
        if (const auto it = m_digests.find(static_cast<uint32_t>(k)); it != m_digests.end()) {
            // Digests are keyed by position, so each moves to its record's new one.
            digests.emplace(static_cast<uint32_t>(kept), it->second);
        }
        m_readBacks[kept] = m_readBacks[k];
        m_copies[kept++] = copy;
    }
    m_digests = std::move(digests);
    const size_t dropped = m_copies.size() - kept;
    m_copies.resize(kept);
    m_readBacks.resize(kept);
    // The slots still hold the old positions, so the table is refilled at the same size.
    if (dropped != 0) Reindex(m_slots.size());
    return dropped;
}
