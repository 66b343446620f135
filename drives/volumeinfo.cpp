/*
 * Queries the volume behind one drive letter and copies the answer, or the error, into the object.
 */
#include "drives/volumeinfo.h"

#include "platform/files/volumequery.h"

CVolumeInfo::CVolumeInfo(platform::DriveMap map, int driveIndex)
    : m_map(std::move(map)),
      m_rootPath(std::string(1, static_cast<char>('A' + driveIndex)) + ":\\"),
      m_driveIndex(driveIndex) {}

int CVolumeInfo::Query() {
    // Emptied before the query, so that a failed one leaves no serial, label or file system from
    // the card before.
    m_serial = 0;
    m_fileSystem.clear();
    m_label.clear();
    platform::Result<platform::VolumeDescription, platform::DeviceError> found =
        platform::QueryVolume(m_map, static_cast<char>('A' + m_driveIndex));
    m_result = found.ok() ? 1 : 0;
    m_error.reset();
    if (!found) m_error = found.error();
    if (found) {
        m_serial = found->serial;
        m_label = found->label;
        m_fileSystem = found->fileSystem;
    }
    return m_result;
}
