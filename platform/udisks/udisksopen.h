#pragma once

#include <string>

#include "platform/block/deviceerror.h"
#include "platform/result.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// Opens a block device through udisks2 on the system bus, so that polkit
// decides as it does for the desktop's disk tools: Block.OpenForBackup for
// reading, Block.OpenForRestore for writing (both exclusive). Never asks the
// user anything. Access when udisks2 refuses or does not run.
Result<UniqueFd, DeviceError> OpenThroughUdisks(const std::string& devicePath, bool write);

// open(2) of a device node or image; where the rights are missing on a block
// device, through udisks2. The error is errno's, as open(2) left it.
Result<UniqueFd, int> OpenDeviceNode(const std::string& path, int flags);

}  // namespace platform
