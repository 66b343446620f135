#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "tests/udisks/udisksservices.h"

// udisks2 as python3-dbusmock's generic objects (it has no template for it)
// on a system bus of the test's own, for a kernel that mounts FAT only
// through FUSE: a block device's Filesystem.Mount mounts it with fusefat for
// every user to read and write, as udisks2 mounts a card for the desktop's
// user, and Unmount ends that mount. Block.OpenDevice refuses as udisks2 does
// a user without polkit's yes; the Block properties are blkid's reading of
// the device, as udisks2 takes them from udev.
namespace udiskstest {

// Why the mock cannot run here, or empty when it can.
std::string MockUnavailableReason();

class UdisksMock {
  public:
    UdisksMock();
    ~UdisksMock();  // ends the mounts it made before the bus goes
    UdisksMock(const UdisksMock&) = delete;
    UdisksMock& operator=(const UdisksMock&) = delete;
    bool up() const { return m_up; }

    // The block device's object, its mount point a folder of the mock's own.
    void AddBlock(const std::string& device);
    // Filesystem.Mount called as root, as a desktop that mounted the card
    // before; the mount point.
    std::string Mount(const std::string& device);
    void Unmount(const std::string& device);
    // How often the method was called on the device's object.
    int Calls(const std::string& device, const std::string& method) const;
    std::string MountPoint(const std::string& device) const;

  private:
    testsupport::TempDir m_dir;
    std::unique_ptr<SystemBus> m_bus;
    std::unique_ptr<Daemon> m_mock;
    std::vector<std::string> m_points;
    bool m_up = false;
};

}  // namespace udiskstest
