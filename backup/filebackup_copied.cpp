#include "backup/filebackup_copied.h"

#include <algorithm>
#include <cstddef>

bool CopiedFiles::Add(const std::string& drivePath, const platform::FindData& entry,
                      const std::string& hostPath, const platform::CopyReport& written) {
    Key key{drivePath, entry.entryOffset};
    auto it = m_files.find(key);
    if (it == m_files.end()) {
        if (m_files.size() >= m_limit) return false;
        it = m_files.emplace(std::move(key), Copy{}).first;
        it->second.position = m_order.size();
        m_order.push_back(it);
    }
    const size_t position = it->second.position;
    const std::string own = hostPath == HostPathOf(drivePath) ? std::string() : hostPath;
    it->second = Copy{entry.size, entry.lastWriteTime, entry.firstCluster, own, written};
    it->second.position = position;
    return true;
}

std::string CopiedFiles::HostPathOf(const std::string& drivePath) const {
    // "E:\\" and the folders below it.
    std::string path = m_hostRoot + (drivePath.size() > 3 ? drivePath.substr(3) : std::string());
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(m_hostRoot.size()), path.end(), '\\',
                 '/');
    return path;
}

std::string CopiedFiles::HostPathAt(size_t position) const {
    if (position >= m_order.size()) return {};
    const auto& [key, copy] = *m_order[position];
    return copy.hostPath.empty() ? HostPathOf(key.first) : copy.hostPath;
}

const CopiedFiles::Copy* CopiedFiles::Find(const std::string& drivePath,
                                           const platform::FindData& entry) const {
    auto it = m_files.find(Key{drivePath, entry.entryOffset});
    if (it == m_files.end() || it->second.size != entry.size ||
        it->second.lastWriteTime != entry.lastWriteTime ||
        it->second.firstCluster != entry.firstCluster) {
        return nullptr;
    }
    return &it->second;
}

bool CopiedFiles::HoldsBelow(const std::string& driveFolder) const {
    auto it = m_files.lower_bound(Key{driveFolder, 0});
    return it != m_files.end() && it->first.first.compare(0, driveFolder.size(), driveFolder) == 0;
}

size_t CopiedFiles::DropIf(const std::function<bool(uint64_t entryOffset)>& pick) {
    std::vector<std::map<Key, Copy>::iterator> kept;
    for (auto it : m_order) {
        if (pick(it->first.second)) {
            m_files.erase(it);
            continue;
        }
        it->second.position = kept.size();
        kept.push_back(it);
    }
    const size_t dropped = m_order.size() - kept.size();
    m_order = std::move(kept);
    return dropped;
}
