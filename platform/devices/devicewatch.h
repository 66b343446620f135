#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/autoletters.h"
#include "platform/drivemap.h"

namespace platform {

// Windows' device-change event codes.
enum : uint32_t {
    DBT_DEVNODES_CHANGED = 0x0007,
    DBT_DEVICEARRIVAL = 0x8000,
    DBT_DEVICEREMOVECOMPLETE = 0x8004,
};

// Watches the drive map folder (inotify) and the kernel's block devices
// (libudev) and turns what it sees into device-change event codes: a block
// device's medium arrives or goes only where the drive map leads, and the
// program's own writes to the map's images are no change. With letters given
// by themselves, removable disks get their entries at the start and whenever
// a block device comes, goes or changes; a new entry is an arrival in the map.
class DeviceWatch {
  public:
    static std::unique_ptr<DeviceWatch> Start(const DriveMap& map,
                                              std::unique_ptr<AutoLetters> letters = nullptr);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Descriptors to poll for reading.
    std::vector<int> Descriptors() const;
    // Drains whatever is readable and returns the codes, oldest first.
    std::vector<uint32_t> TakeEvents();

  private:
    DeviceWatch();
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform
