#pragma once

#include <cstdint>
#include <string>

#include "platform/block/deviceerror.h"
#include "platform/block/volumedescription.h"
#include "platform/drivemap.h"
#include "platform/result.h"

namespace platform {

// Probes the volume of a drive letter; fails quietly (an error value) for an
// empty reader, a missing entry or unrecognised content.
Result<VolumeDescription, DeviceError> QueryVolume(const DriveMap& map, char letter);

}  // namespace platform
