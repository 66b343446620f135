/*
 * Collects the block devices that drive-letter entries in a folder lead to, along with the whole
 * disk under each partition, and tells whether a device is among them. Refresh adds what it finds
 * without dropping earlier finds, so a device whose entry has gone still counts until newer ones
 * push it out of the bounded list.
 */
#include "platform/mappeddevices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>

namespace platform {
namespace {

std::string SysfsOf(uint64_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The whole disk a partition lies on; 0 for a device that is no partition.
uint64_t DiskOf(uint64_t device) {
    const std::string sysfs = SysfsOf(device);
    if (!std::ifstream(sysfs + "/partition")) return 0;
    // The sysfs entry links to the partition's folder inside its disk's folder, so "/../dev" holds
    // the disk's numbers: for 8:1 it reads "8:0".
    std::ifstream numbers(sysfs + "/../dev");
    unsigned int maj = 0, min = 0;
    char colon = 0;
    if (!(numbers >> maj >> colon >> min) || colon != ':') return 0;
    return makedev(maj, min);
}

}  // namespace

MappedDevices::MappedDevices(std::string driveMapFolder) : m_folder(std::move(driveMapFolder)) {
    Refresh();
}

void MappedDevices::Refresh() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (char c : {letter, static_cast<char>(letter - 'A' + 'a')}) {
            struct stat st {};
            const std::string entry = m_folder + "/" + c + ":";
            if (stat(entry.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
            Remember(st.st_rdev);
            if (const uint64_t disk = DiskOf(st.st_rdev); disk != 0) Remember(disk);
        }
    }
}

void MappedDevices::Remember(uint64_t device) {
    // Taking a known device out and appending it again makes it the newest, so the front is the
    // one not seen for longest.
    std::erase(m_devices, device);
    m_devices.push_back(device);
    if (m_devices.size() > kRemembered) m_devices.erase(m_devices.begin());
}

bool MappedDevices::Covers(uint64_t device, uint64_t disk) const {
    auto known = [this](uint64_t d) {
        return d != 0 && std::find(m_devices.begin(), m_devices.end(), d) != m_devices.end();
    };
    return known(device) || known(disk);
}

}  // namespace platform
