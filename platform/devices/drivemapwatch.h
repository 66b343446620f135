#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drivemap.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// inotify on the drive map folder, and on the folder above it so that the map
// may be made or removed while the program runs. The close of an image that
// the program itself wrote (and nobody since) is no change.
class DriveMapWatch {
  public:
    // Null when inotify is not available.
    static std::unique_ptr<DriveMapWatch> Open(const DriveMap& map);

    int Descriptor() const { return m_fd.get(); }
    // Appends the device-change codes of everything readable.
    void Drain(std::vector<uint32_t>& codes);

  private:
    DriveMapWatch(UniqueFd fd, DriveMap map);
    void WatchFolder();
    void DropFolder();
    void OnFolderEvent(uint32_t mask, const std::string& name, std::vector<uint32_t>& codes);
    void OnParentEvent(uint32_t mask, const std::string& name, std::vector<uint32_t>& codes);

    UniqueFd m_fd;
    DriveMap m_map;
    std::string m_folderName;  // drives
    int m_parentWatch = -1;
    int m_folderWatch = -1;
};

}  // namespace platform
