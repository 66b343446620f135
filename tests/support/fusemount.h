#pragma once

#include <memory>
#include <string>

#include "tests/support/volumemedia.h"

namespace testsupport {

// Why a FAT image cannot be mounted with fusefat here, or empty when it can.
std::string FuseMountUnavailableReason();

// What of the loop device is mounted.
enum class FuseVolume {
    WholeDevice,
    // Its first partition, through the node udev would make for it (made here
    // where nothing did, and removed again).
    FirstPartition,
};

// The node of a loop device's first partition, as udev would make it: made
// here where nothing made it, and then removed again when it goes.
class PartitionNode {
  public:
    explicit PartitionNode(const std::string& loop);
    ~PartitionNode();
    PartitionNode(const PartitionNode&) = delete;
    PartitionNode& operator=(const PartitionNode&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
    bool m_made = false;
};

// An image attached as a loop device and mounted read-write with fusefat at
// `folder`; the mount's source is the loop device, as a kernel mount's is.
// Unmounted and detached when it goes. As a block device mount (fuseblk) it
// carries the loop device's number in mountinfo and holds the device as a
// kernel mount does, so that udisks2 lists it and can unmount it. Without
// namesDevice the mount is made as a user types it, and mountinfo's source
// says only "fusefat".
class FuseMount {
  public:
    FuseMount(const std::string& image, const std::string& folder,
              FuseVolume volume = FuseVolume::WholeDevice, bool blockDevice = false,
              bool namesDevice = true);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    // The whole loop device, and the device mounted (the same, or its partition).
    const std::string& device() const { return m_loop->path(); }
    const std::string& source() const { return m_source; }
    const std::string& folder() const { return m_folder; }
    // Unmounts now (the loop device stays).
    void Unmount();

  private:
    std::unique_ptr<LoopDevice> m_loop;
    std::unique_ptr<PartitionNode> m_node;
    std::string m_folder;
    std::string m_source;
    bool m_mounted = false;
};

// A process of our own that holds the device open, as a disk tool would,
// until the object goes.
class DeviceHolderProcess {
  public:
    explicit DeviceHolderProcess(const std::string& device);
    ~DeviceHolderProcess();
    DeviceHolderProcess(const DeviceHolderProcess&) = delete;
    DeviceHolderProcess& operator=(const DeviceHolderProcess&) = delete;
    int pid() const { return m_pid; }

  private:
    int m_pid = -1;
};

}  // namespace testsupport
