#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivemap.h"

namespace platform {

// The block devices that the drive map's entries lead to, and the disks they
// lie on. Devices seen once are remembered (a few, the newest kept), so that a
// device whose node has gone still counts when its removal is reported.
class MappedDevices {
  public:
    explicit MappedDevices(DriveMap map);

    // Looks at the entries again.
    void Refresh();
    // The device (or the disk it lies on; 0 for none) is, holds or lies on a
    // mapped device.
    bool Covers(uint64_t device, uint64_t disk) const;

    static constexpr size_t kRemembered = 64;

  private:
    void Remember(uint64_t device);

    DriveMap m_map;
    std::vector<uint64_t> m_devices;  // oldest first
};

}  // namespace platform
