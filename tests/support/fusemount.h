#pragma once

#include <memory>
#include <string>

#include "tests/support/volumemedia.h"

namespace testsupport {

// Why a FAT image cannot be mounted with fusefat here, or empty when it can.
std::string FuseMountUnavailableReason();

// An image attached as a loop device and mounted read-write with fusefat at
// `folder`; the mount's source is the loop device, as a kernel mount's is.
// Unmounted and detached when it goes. As a block device mount (fuseblk) it
// carries the loop device's number in mountinfo and holds the device as a
// kernel mount does, so that udisks2 lists it and can unmount it.
class FuseMount {
  public:
    FuseMount(const std::string& image, const std::string& folder, bool blockDevice = false);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    const std::string& device() const { return m_loop->path(); }
    const std::string& folder() const { return m_folder; }
    // Unmounts now (the loop device stays).
    void Unmount();

  private:
    std::unique_ptr<LoopDevice> m_loop;
    std::string m_folder;
    bool m_mounted = false;
};

}  // namespace testsupport
