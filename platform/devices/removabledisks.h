#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Where the disks are read from. `root` is the system tree that sys/block,
// dev/disk/by-id, run/udev/data, proc/self/mountinfo and proc/swaps lie in:
// "/" on a running system, a folder of made-up files in tests.
struct DiskScanOptions {
    std::string root = "/";
    // Loop devices whose image lies in this folder count as removable disks
    // (disk images attached with losetup, and tests on a machine without
    // removable disks); empty: no loop device does.
    std::string loopFolder;
};

// A whole disk that may carry a drive letter of its own.
struct RemovableDisk {
    std::string name;             // kernel name: sdb, mmcblk0, loop3
    uint64_t device = 0;          // device number
    std::vector<uint64_t> parts;  // its partitions' device numbers
    std::string identity;         // what it is known by from one run to the next
    std::string target;           // what a drive map entry for it links to
};

// The disks that count as removable: the kernel's removable flag, udev's
// ID_BUS=usb, or an SD/MMC card; never one holding the mounted root or /boot
// or an active swap (also through device-mapper or md layers), never an
// optical drive. An empty card-reader slot counts: its letter waits for a card.
std::vector<RemovableDisk> ScanRemovableDisks(const DiskScanOptions& options);

}  // namespace platform
