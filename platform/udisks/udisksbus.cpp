#include "platform/udisks/udisksbus.h"

#include <cstdio>
#include <cstdlib>

#include "platform/block/sysfs.h"

namespace platform::udisks {

Bus SystemBus() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) return nullptr;
    return Bus(raw);
}

// udisks2 writes every byte of the kernel name other than a letter or digit
// as _xx; sysfs has the kernel name, whatever link the drive map followed.
std::string BlockObject(uint64_t device) {
    std::unique_ptr<char, decltype(&free)> real(realpath(SysfsBlockPath(device).c_str(), nullptr),
                                                &free);
    if (!real) return "";
    const std::string sysfs = real.get();
    std::string path = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : sysfs.substr(sysfs.rfind('/') + 1)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

}  // namespace platform::udisks
