#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How the running system uses a block device's volume, whoever made its
// drive entry: its files must never be moved off it.
struct SystemUse {
    enum Kind {
        None,
        SystemMount,  // mounted at /, /boot, /boot/efi, /efi, /usr, /var or /home
        Swap,         // active swap
        FixedDisk,    // mounted from a disk that is no removable medium
    } kind = None;
    std::string where;  // the mount point or the swap device
};

// The device (a whole disk, or a partition: also its disk's other
// partitions count) as mountinfo and swaps list it.
SystemUse SystemUseOf(uint64_t device, const std::string& mountinfo = "/proc/self/mountinfo",
                      const std::string& swaps = "/proc/swaps");

}  // namespace platform
