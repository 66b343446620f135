#include "backup/filebackup_copied.h"

void CopiedFiles::Add(const std::string& drivePath, const platform::FindData& entry,
                      const std::string& hostPath, const platform::CopyReport& written) {
    if (m_files.size() >= m_limit && m_files.find(drivePath) == m_files.end()) return;
    m_files[drivePath] = Copy{entry.size, entry.lastWriteTime, hostPath, written};
}

const CopiedFiles::Copy* CopiedFiles::Find(const std::string& drivePath,
                                           const platform::FindData& entry) const {
    auto it = m_files.find(drivePath);
    if (it == m_files.end() || it->second.size != entry.size ||
        it->second.lastWriteTime != entry.lastWriteTime) {
        return nullptr;
    }
    return &it->second;
}

bool CopiedFiles::HoldsBelow(const std::string& driveFolder) const {
    auto it = m_files.lower_bound(driveFolder);
    return it != m_files.end() && it->first.compare(0, driveFolder.size(), driveFolder) == 0;
}
