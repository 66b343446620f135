#include "backup/filebackup_copied.h"

bool CopiedFiles::Add(const std::string& drivePath, const platform::FindData& entry,
                      const std::string& hostPath, const platform::CopyReport& written) {
    Key key{drivePath, entry.entryOffset};
    if (m_files.size() >= m_limit && m_files.find(key) == m_files.end()) return false;
    m_files[std::move(key)] =
        Copy{entry.size, entry.lastWriteTime, entry.firstCluster, hostPath, written};
    return true;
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
    return std::erase_if(m_files, [&](const auto& file) { return pick(file.first.second); });
}
