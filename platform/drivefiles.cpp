#include "platform/drivefiles.h"

namespace platform {

std::string DescribeFileError(FileError e) {
    switch (e) {
        case FileError::NoDrive:
            return "the drive's volume could not be opened";
        case FileError::NotFat:
            return "the volume holds no FAT file system";
        case FileError::NotFound:
            return "no such file or folder";
        case FileError::Damaged:
            return "the volume's structures are damaged";
        case FileError::UnsafeName:
            return "the name cannot be used";
        case FileError::ReadOnly:
            return "the file is read-only";
        case FileError::Exists:
            return "the destination exists";
        case FileError::DeviceIo:
            return "the device failed";
        case FileError::HostIo:
            return "the destination could not be written";
        case FileError::Mismatch:
            return "the copy differs from the source";
        case FileError::VolumeFull:
            return "the volume is full";
    }
    return "unknown error";
}

}  // namespace platform
