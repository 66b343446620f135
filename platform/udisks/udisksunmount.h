#pragma once

#include <cstdint>

#include "platform/deviceerror.h"
#include "platform/result.h"

namespace platform {

// udisks2 answers on the system bus, or the bus would start it on a call.
bool UdisksRuns();

// Unmounts through udisks2 every file system that has the block device, or a
// partition on it, mounted, so that polkit decides as it does for the
// desktop's disk tools (which may ask for a password). Busy when one stays
// mounted, Access when polkit refuses. interactive: polkit may ask the person
// at the desktop.
Result<void, DeviceError> UnmountThroughUdisks(uint64_t device, bool interactive = true);

}  // namespace platform
