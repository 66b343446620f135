/*
 * Holds what the last volume query of one drive found. The getters only return stored values, so
 * Query must run before them, and again once the card may have changed.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/drivemap.h"

// The volume query of one drive letter.
class CVolumeInfo {
  public:
    // driveIndex counts from 0 for A and is not range-checked here.
    CVolumeInfo(platform::DriveMap map, int driveIndex);
    int Query();
    uint32_t GetSerial() const { return m_serial; }
    const std::string& GetLabel() const { return m_label; }
    const std::string& GetFileSystemName() const { return m_fileSystem; }
    const std::string& GetRootPath() const { return m_rootPath; }
    int GetDriveIndex() const { return m_driveIndex; }
    int GetResult() const { return m_result; }
    // Why the last query failed; nothing after a success.
    std::optional<platform::DeviceError> GetError() const { return m_error; }

  private:
    platform::DriveMap m_map;
    std::string m_rootPath;
    int32_t m_driveIndex;
    std::string m_fileSystem;
    std::string m_label;
    uint32_t m_serial = 0;
    // 0 both before the first query and after a failed one; only the failed one sets m_error.
    int32_t m_result = 0;
    std::optional<platform::DeviceError> m_error;
};
