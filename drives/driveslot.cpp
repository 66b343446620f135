#include "drives/driveslot.h"

// Placeholder: replaced by the drive slot work.
CDriveSlot::CDriveSlot(int driveIndex) : m_query(std::make_unique<CVolumeInfo>(driveIndex)) {}
int CDriveSlot::RefreshSlot() { return 0; }
int CDriveSlot::IsChanged() const { return 0; }
int CDriveSlot::GetLabel(std::string& label) const {
    label = m_current.label;
    return m_current.present;
}
int CDriveSlot::GetFileSystemName(std::string& name) const {
    name = m_current.fileSystem;
    return m_current.present;
}
void CDriveSlot::Look(VolumeIdentity&) {}
