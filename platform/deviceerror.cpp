/*
 * Turns a device error into a short lower-case phrase, without a full stop, that can be set into a
 * longer message.
 */
#include "platform/deviceerror.h"

namespace platform {

std::string DescribeDeviceError(DeviceError e) {
    switch (e) {
        case DeviceError::NoEntry:
            return "no drive map entry";
        case DeviceError::NoMedium:
            return "no medium";
        case DeviceError::Unrecognised:
            return "unrecognised volume";
        case DeviceError::Busy:
            return "volume in use";
        case DeviceError::Access:
            return "access denied";
        case DeviceError::ReadOnly:
            return "read-only medium";
        case DeviceError::NoSpace:
            return "no space left on the storage";
        case DeviceError::Io:
            return "device input/output error";
        case DeviceError::OutOfRange:
            return "transfer outside the volume";
        case DeviceError::Invalid:
            return "invalid request";
    }
    // Reached only by a value that matches no case; as the switch has no default, a compiler that
    // warns of unhandled enumerators can point out a new one.
    return "unknown device error";
}

}  // namespace platform
