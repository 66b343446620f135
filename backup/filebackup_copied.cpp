#include "backup/filebackup_copied.h"

void CopiedFiles::Add(const std::string& drivePath, const platform::FindData& entry) {
    m_files[drivePath] = Stamp{entry.size, entry.lastWriteTime};
}

bool CopiedFiles::Holds(const std::string& drivePath, const platform::FindData& entry) const {
    auto it = m_files.find(drivePath);
    return it != m_files.end() && it->second.size == entry.size &&
           it->second.lastWriteTime == entry.lastWriteTime;
}

bool CopiedFiles::HoldsBelow(const std::string& driveFolder) const {
    auto it = m_files.lower_bound(driveFolder);
    return it != m_files.end() && it->first.compare(0, driveFolder.size(), driveFolder) == 0;
}
