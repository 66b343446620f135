#include "platform/drivefiles.h"

#include "platform/drivesession.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/label.h"

namespace platform {
namespace {

// A session of the drive a path names, for this one call.
Result<std::unique_ptr<DriveSession>, FileError> SessionFor(const DriveMap& map,
                                                            const std::string& path,
                                                            VolumeAccess access) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->parts.empty()) return FileError::NotFound;
    return DriveSession::Open(map, parsed->letter, access);
}

}  // namespace

Result<CopyReport, FileError> CopyFileA(const DriveMap& map, const std::string& source,
                                        const std::string& destination, bool failIfExists) {
    auto session = SessionFor(map, source, VolumeAccess::Read);
    if (!session) return session.error();
    return (*session)->CopyFile(source, destination, failIfExists);
}

Result<void, FileError> DeleteFileA(const DriveMap& map, const std::string& path) {
    auto session = SessionFor(map, path, VolumeAccess::Write);
    if (!session) return session.error();
    auto deleted = (*session)->DeleteFile(path);
    if (!deleted) return deleted;
    return (*session)->Flush();
}

Result<void, FileError> SetVolumeLabelA(const DriveMap& map, char letter,
                                        const std::string& label) {
    // A label that cannot be written is refused before the drive is opened.
    auto encoded = fat::EncodeLabel(label);
    if (!encoded) return encoded.error();
    auto session = DriveSession::Open(map, letter, VolumeAccess::Write);
    if (!session) return session.error();
    return (*session)->SetLabel(label);
}

}  // namespace platform
