#include "platform/drivefiles.h"

#include "platform/fat/drivepath.h"
#include "platform/fat/label.h"
#include "platform/fat/mounteddrive.h"
#include "platform/fat/volumefiles.h"

namespace platform {
namespace {

// The drive of the path mounted for this one call, with the names below its root.
struct OpenedPath {
    std::unique_ptr<fat::MountedDrive> drive;
    std::vector<std::string> parts;
};

Result<OpenedPath, FileError> OpenPath(const std::string& path, VolumeAccess access) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->parts.empty()) return FileError::NotFound;
    auto drive = fat::MountedDrive::Open(parsed->letter, access);
    if (!drive) return drive.error();
    return OpenedPath{std::move(*drive), std::move(parsed->parts)};
}

}  // namespace

Result<CopyReport, FileError> CopyFileA(const std::string& source, const std::string& destination,
                                        bool failIfExists) {
    auto opened = OpenPath(source, VolumeAccess::Read);
    if (!opened) return opened.error();
    return fat::CopyPath(opened->drive->volume(), opened->parts, destination, failIfExists);
}

Result<bool, FileError> DeleteFileA(const std::string& path) {
    auto opened = OpenPath(path, VolumeAccess::Write);
    if (!opened) return opened.error();
    return fat::DeletePath(opened->drive->volume(), opened->parts, true);
}

Result<bool, FileError> SetVolumeLabelA(char letter, const std::string& label) {
    auto encoded = fat::EncodeLabel(label);
    if (!encoded) return encoded.error();
    auto drive = fat::MountedDrive::Open(letter, VolumeAccess::Write);
    if (!drive) return drive.error();
    return fat::WriteLabel((*drive)->volume(), *encoded);
}

}  // namespace platform
