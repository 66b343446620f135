/*
 * Keeps a bounded list of the device numbers that the drive letters lead to, for Covers to search.
 * Refresh only adds or renews numbers; one leaves the list only by being the oldest when it grows
 * past kRemembered.
 */
#include "platform/devices/mappeddevices.h"

#include "platform/block/sysfs.h"

#include <algorithm>
#include <fstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {
namespace {

// The whole disk a partition lies on; 0 for a device that is no partition.
uint64_t DiskOf(uint64_t device) {
    const std::string disk = SysfsDiskPath(device);
    if (disk == SysfsBlockPath(device)) return 0;
    std::ifstream numbers(disk + "/dev");
    unsigned int maj = 0, min = 0;
    char colon = 0;
    if (!(numbers >> maj >> colon >> min) || colon != ':') return 0;
    return makedev(maj, min);
}

}  // namespace

MappedDevices::MappedDevices(DriveMap map) : m_map(std::move(map)) {
    Refresh();
}

void MappedDevices::Refresh() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::optional<std::string> entry = m_map.EntryPath(letter);
        struct stat st {};
        if (!entry || stat(entry->c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        Remember(st.st_rdev);
        if (const uint64_t disk = DiskOf(st.st_rdev); disk != 0) Remember(disk);
    }
}

void MappedDevices::Remember(uint64_t device) {
    // Taking the number out first moves a known device to the newest end without a duplicate. One
    // Refresh remembers at most 26 × 2 = 52 numbers, below the limit of 64, so it cannot push out
    // its own.
    std::erase(m_devices, device);
    m_devices.push_back(device);
    if (m_devices.size() > kRemembered) m_devices.erase(m_devices.begin());
}

bool MappedDevices::Covers(uint64_t device, uint64_t disk) const {
    auto known = [this](uint64_t d) {
        // 0 stands for "no disk" and must not match.
        return d != 0 && std::find(m_devices.begin(), m_devices.end(), d) != m_devices.end();
    };
    return known(device) || known(disk);
}

}  // namespace platform
