#pragma once

#include <string>

#include "platform/deviceerror.h"
#include "platform/result.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// Opens a block device through udisks2 on the system bus, so that polkit
// decides as it does for the desktop's disk tools: Block.OpenDevice with the
// access of `flags` ("r" or "rw": one descriptor that reads back what it
// wrote) and its O_EXCL, else the older OpenForBackup for reading. polkit may
// ask the person at the desktop (its agent, once per session for
// auth_admin_keep); without a display nobody is asked. Access when udisks2
// refuses or does not run.
Result<UniqueFd, DeviceError> OpenThroughUdisks(const std::string& devicePath, int flags);

// open(2) of a device node or image; where the rights are missing on a block
// device, through udisks2. The error is errno's, as open(2) left it.
Result<UniqueFd, int> OpenDeviceNode(const std::string& path, int flags);

}  // namespace platform
