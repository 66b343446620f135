/*
 * Remembers two successive looks at a drive and reports whether they differ. Each refresh moves
 * the latest look into the previous one and queries again, while the getters and IsChanged work on
 * the stored values only.
 */
#include "drives/driveslot.h"

#include "platform/text/asciifold.h"

CDriveSlot::CDriveSlot(const platform::DriveMap& map, int driveIndex)
    : m_query(std::make_unique<CVolumeInfo>(map, driveIndex)) {
    // Both looks start out equal, so a medium already present at the start is no change.
    Look(m_previous);
    m_current = m_previous;
}

int CDriveSlot::RefreshSlot() {
    // Must precede the new look. If serial 1 gives way to serial 2, the first refresh reports a
    // change and a second one, now comparing 2 with 2, does not.
    m_previous = m_current;
    Look(m_current);
    return m_current.present;
}

// Insertion and removal both count. ASCII case in label and file system does not, and a medium
// with identical values goes unnoticed.
int CDriveSlot::IsChanged() const {
    bool changed = m_previous.present != m_current.present ||
                   m_previous.serial != m_current.serial ||
                   !platform::SameFoldedAscii(m_previous.label, m_current.label) ||
                   !platform::SameFoldedAscii(m_previous.fileSystem, m_current.fileSystem);
    return changed ? 1 : 0;
}

int CDriveSlot::GetLabel(std::string& label) const {
    label = m_current.label;
    return m_current.present;
}

int CDriveSlot::GetFileSystemName(std::string& name) const {
    name = m_current.fileSystem;
    return m_current.present;
}

// The failed-query values, replaced by what the query found when it succeeds.
void CDriveSlot::Look(VolumeIdentity& into) {
    into = VolumeIdentity{};
    into.present = m_query->Query();
    if (into.present != 0) {
        into.serial = m_query->GetSerial();
        into.label = m_query->GetLabel();
        into.fileSystem = m_query->GetFileSystemName();
    }
}
