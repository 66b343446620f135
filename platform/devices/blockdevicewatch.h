#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/mappeddevices.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace platform {

// The kernel's block-device events through a libudev monitor: the udev source
// where udevd listens on its control socket, else the kernel's own. A medium arrives or goes only
// on a device that the drive map leads to, as a volume with no drive letter announces nothing; any
// other device's coming and going is a mere change.
class BlockDeviceWatch {
  public:
    // Null when no monitor could be made.
    static std::unique_ptr<BlockDeviceWatch> Open(const DriveMap& map);
    ~BlockDeviceWatch();
    BlockDeviceWatch(const BlockDeviceWatch&) = delete;
    BlockDeviceWatch& operator=(const BlockDeviceWatch&) = delete;

    int Descriptor() const;
    // Appends the device-change codes of everything readable.
    void Drain(std::vector<uint32_t>& codes);

  private:
    explicit BlockDeviceWatch(const DriveMap& map) : m_mapped(map) {}
    void LearnSizes();
    bool IsMapped(udev_device* device) const;
    uint32_t CodeFor(udev_device* device);
    uint32_t CodeForChange(udev_device* device, const std::string& key);

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    // Last known size in sectors per device, to tell a medium coming or going
    // (a loop device being attached or detached) from other changes.
    std::map<std::string, uint64_t> m_sizes;
    MappedDevices m_mapped;
};

}  // namespace platform
