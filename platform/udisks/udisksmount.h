#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/deviceerror.h"
#include "platform/result.h"

namespace platform {

// A block device's file system mounted for a walk through its files where the
// raw device is refused: the mount someone else made is used as it is, else
// udisks2 mounts it (polkit lets an active session do that without a
// password; nobody is asked). What this mounted it unmounts when it goes,
// whatever became of the walk.
class UdisksMount {
  public:
    // Access when polkit refuses, Busy when udisks2 cannot mount it.
    [[nodiscard]] static Result<std::unique_ptr<UdisksMount>, DeviceError> Ensure(uint64_t device);
    ~UdisksMount();
    UdisksMount(const UdisksMount&) = delete;
    UdisksMount& operator=(const UdisksMount&) = delete;

    const std::string& Point() const { return m_point; }
    // This mounted it, and unmounts it.
    bool Ours() const { return m_ours; }

  private:
    UdisksMount(uint64_t device, std::string point, bool ours)
        : m_device(device), m_point(std::move(point)), m_ours(ours) {}

    uint64_t m_device;
    std::string m_point;
    bool m_ours;
};

}  // namespace platform
