#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
// other hardware device's coming and going is a mere change. The system's own virtual devices
// (other programs' loop devices) and other devices' changes say nothing: each would bring the
// window to the front, many times a minute on a busy machine.
class BlockDeviceWatch {
  public:
    // Null when no monitor could be made.
    static std::unique_ptr<BlockDeviceWatch> Open(const DriveMap& map);
    ~BlockDeviceWatch();
    BlockDeviceWatch(const BlockDeviceWatch&) = delete;
    BlockDeviceWatch& operator=(const BlockDeviceWatch&) = delete;

    int Descriptor() const;
    // Appends the device-change codes of everything readable; true when any
    // block device's event was read, told or not.
    bool Drain(std::vector<uint32_t>& codes);

  private:
    explicit BlockDeviceWatch(const DriveMap& map) : m_mapped(map) {}
    void LearnSizes();
    bool IsMapped(udev_device* device) const;
    uint32_t CodeFor(udev_device* device);
    // The code of a device outside the drive map; none when it says nothing.
    static std::optional<uint32_t> ForeignCode(udev_device* device);
    uint32_t CodeForChange(udev_device* device, const std::string& key);

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    // Last known size in sectors per device, to tell a medium coming or going
    // (a loop device being attached or detached) from other changes.
    std::map<std::string, uint64_t> m_sizes;
    MappedDevices m_mapped;
};

}  // namespace platform
