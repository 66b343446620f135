#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Why a drive or its raw volume could not be reached.
enum class DeviceError {
    NoEntry,       // no drive map entry for the letter, or a dangling link
    NoMedium,      // the entry is there but holds no bytes (empty card reader)
    Unrecognised,  // nothing that the volume query recognises
    Busy,          // another holder has the volume (mounted, opened exclusively)
    Access,        // no permission
    ReadOnly,      // the medium or the file system under it takes no writes
    NoSpace,       // the storage under an image file is full
    Io,            // the device failed a read or write
    OutOfRange,    // a transfer would leave the volume window
    Invalid,       // a malformed request (bad letter, bad path)
    Gone,          // the device went away
};

std::string DescribeDeviceError(DeviceError e);
// The error as the block device it happened on tells it now (0: not known):
// a failed or cut-short transfer on a device that is gone or holds no bytes
// any more is Gone, a refusal on a read-only medium is ReadOnly.
DeviceError ToldDeviceError(DeviceError e, uint64_t device);
// The same, told of the block device it happened on (0: not known): where the
// volume is mounted, whether the medium is read-only, whether it is gone.
std::string DescribeDeviceError(DeviceError e, uint64_t device);

}  // namespace platform
