/*
 * Turns block-device events into device-change codes. Open builds the monitor and then records the
 * size of each device already present. Drain empties the monitor's queue: each block event first
 * updates m_sizes through CodeFor, and then either that code is told, for a mapped device, or
 * ForeignCode decides whether the event is worth telling at all. The sizes carry over from one
 * event to the next, which is how a bare "change" can be read as a medium arriving or leaving.
 */
#include "platform/devices/blockdevicewatch.h"

#include <cstdlib>
#include <cstring>

#include <libudev.h>

#include "platform/devices/devicewatch.h"
#include "platform/session/socketlisten.h"

namespace platform {
namespace {

// udevd's events only while it runs: its control socket outlives a daemon
// that stopped or crashed, and the udev source stays silent then.
const char* MonitorSource() {
    return UnixSocketListens("/run/udev/control") ? "udev" : "kernel";
}

std::string Text(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

uint64_t SizeOf(udev_device* device) {
    const char* size = udev_device_get_sysattr_value(device, "size");
    return size != nullptr ? std::strtoull(size, nullptr, 10) : 0;
}

// The device's sysfs path names it for the whole of its life, also on removal.
std::string KeyOf(udev_device* device) {
    return Text(udev_device_get_syspath(device));
}

}  // namespace

std::unique_ptr<BlockDeviceWatch> BlockDeviceWatch::Open(const DriveMap& map) {
    std::unique_ptr<BlockDeviceWatch> watch(new BlockDeviceWatch(map));
    watch->m_udev = udev_new();
    if (watch->m_udev == nullptr) return nullptr;
    watch->m_monitor = udev_monitor_new_from_netlink(watch->m_udev, MonitorSource());
    if (watch->m_monitor == nullptr) return nullptr;
    udev_monitor_filter_add_match_subsystem_devtype(watch->m_monitor, "block", nullptr);
    if (udev_monitor_enable_receiving(watch->m_monitor) < 0) return nullptr;
    // Sizes are read only after receiving is enabled: a device that turns up in between is then
    // queued instead of missed, and its event simply writes its entry again.
    watch->LearnSizes();
    return watch;
}

BlockDeviceWatch::~BlockDeviceWatch() {
    // Open can give up with one or both pointers still null. The monitor goes before the context
    // it was made from.
    if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
    if (m_udev != nullptr) udev_unref(m_udev);
}

int BlockDeviceWatch::Descriptor() const {
    return udev_monitor_get_fd(m_monitor);
}

void BlockDeviceWatch::LearnSizes() {
    udev_enumerate* all = udev_enumerate_new(m_udev);
    if (all == nullptr) return;
    udev_enumerate_add_match_subsystem(all, "block");
    udev_enumerate_scan_devices(all);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(all)) {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (device == nullptr) continue;
        m_sizes[KeyOf(device)] = SizeOf(device);
        udev_device_unref(device);
    }
    udev_enumerate_unref(all);
}

bool BlockDeviceWatch::Drain(std::vector<uint32_t>& codes) {
    // Entries made since the last call must count for the events read below.
    m_mapped.Refresh();
    bool seen = false;
    // The monitor's socket does not block, so a null device ends the loop once nothing is queued.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        if (Text(udev_device_get_subsystem(device)) == "block") {
            seen = true;
            // Sizes are followed for every device: one may be mapped later.
            const uint32_t code = CodeFor(device);
            if (IsMapped(device)) {
                codes.push_back(code);
            } else if (const std::optional<uint32_t> foreign = ForeignCode(device)) {
                codes.push_back(*foreign);
            }
        }
        udev_device_unref(device);
    }
    return seen;
}

std::optional<uint32_t> BlockDeviceWatch::ForeignCode(udev_device* device) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // /sys/devices/virtual/block/loop0 stops here, while a disk below a PCI path goes on.
    if (KeyOf(device).rfind("/sys/devices/virtual/", 0) == 0) return std::nullopt;
    const std::string action = Text(udev_device_get_action(device));
    if (action == "add" || action == "remove") return DBT_DEVNODES_CHANGED;
    return std::nullopt;
}

bool BlockDeviceWatch::IsMapped(udev_device* device) const {
    // The parent belongs to the device: not to be unreferenced here.
    udev_device* disk = udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
    return m_mapped.Covers(udev_device_get_devnum(device),
                           disk != nullptr ? udev_device_get_devnum(disk) : 0);
}

uint32_t BlockDeviceWatch::CodeFor(udev_device* device) {
    const std::string action = Text(udev_device_get_action(device));
    const std::string key = KeyOf(device);
    if (action == "add") {
        m_sizes[key] = SizeOf(device);
        return DBT_DEVICEARRIVAL;
    }
    if (action == "remove") {
        // A device that later appears under the same path must not be compared with this one's
        // size.
        m_sizes.erase(key);
        return DBT_DEVICEREMOVECOMPLETE;
    }
    if (action == "change") return CodeForChange(device, key);
    return DBT_DEVNODES_CHANGED;
}

uint32_t BlockDeviceWatch::CodeForChange(udev_device* device, const std::string& key) {
    // An unknown device reads as 0 here. A loop device going from 0 to 204800 sectors is an
    // arrival, from 204800 to 0 a removal, and from 204800 to 409600 a mere change.
    const uint64_t before = m_sizes[key];
    const uint64_t now = SizeOf(device);
    m_sizes[key] = now;
    // Asked before the sizes are compared, since a medium swapped for one of equal size would not
    // show there.
    if (Text(udev_device_get_property_value(device, "DISK_MEDIA_CHANGE")) == "1") {
        return DBT_DEVICEARRIVAL;
    }
    if (before == 0 && now != 0) return DBT_DEVICEARRIVAL;
    if (before != 0 && now == 0) return DBT_DEVICEREMOVECOMPLETE;
    return DBT_DEVNODES_CHANGED;
}

}  // namespace platform
