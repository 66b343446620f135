#pragma once

#include <memory>
#include <optional>
#include <string>

#include "drives/volumeidentity.h"
#include "drives/volumeinfo.h"

// The previous and the latest look at one drive.
class CDriveSlot {
  public:
    CDriveSlot(const platform::DriveMap& map, int driveIndex);
    int RefreshSlot();
    int IsChanged() const;
    int IsPresent() const { return m_current.present; }
    uint32_t GetSerial() const { return m_current.serial; }
    int GetLabel(std::string& label) const;
    int GetFileSystemName(std::string& name) const;
    const VolumeIdentity& Previous() const { return m_previous; }
    const VolumeIdentity& Current() const { return m_current; }
    // Why the latest look found no volume; nothing when it found one.
    std::optional<platform::DeviceError> QueryError() const { return m_query->GetError(); }

  private:
    void Look(VolumeIdentity& into);
    std::unique_ptr<CVolumeInfo> m_query;
    VolumeIdentity m_previous;
    VolumeIdentity m_current;
};
