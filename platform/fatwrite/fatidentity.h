#pragma once

#include <optional>

#include "platform/block/volumedescription.h"
#include "platform/volumewindow.h"

namespace platform {

// Serial, label and name of a FAT volume as Windows reports them: BS_VolID
// from the boot sector, the label from the root directory's volume-label
// entry (code page 932). Empty when the boot sector is no usable BPB.
std::optional<VolumeDescription> ReadFatIdentity(int fd, const VolumeWindow& window);

}  // namespace platform
