/*
 * Offers copying, deleting and labelling as single calls that need no session from the caller.
 * Each opens a DriveSession for the drive concerned, does its one job and closes the session on
 * return. Copying asks for read access, the other two for write access.
 */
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
    // A path that is only the root names no file, so it is refused before a drive is opened.
    if (!parsed || parsed->parts.empty()) return FileError::NotFound;
    return DriveSession::Open(map, parsed->letter, access);
}

}  // namespace

Result<CopyReport, FileError> CopyFileA(const DriveMap& map, const std::string& source,
                                        const std::string& destination, bool failIfExists) {
    auto session = ZLV_TRY(SessionFor(map, source, VolumeAccess::Read));
    return session->CopyFile(source, destination, failIfExists);
}

Result<void, FileError> DeleteFileA(const DriveMap& map, const std::string& path) {
    auto session = ZLV_TRY(SessionFor(map, path, VolumeAccess::Write));
    ZLV_TRY(session->DeleteFile(path));
    // Flushed explicitly, because the session's destructor would drop a failure that the caller
    // must see.
    return session->Flush();
}

Result<void, FileError> SetVolumeLabelA(const DriveMap& map, char letter,
                                        const std::string& label) {
    // A label that cannot be written is refused before the drive is opened.
    ZLV_TRY(fat::EncodeLabel(label));
    // SetLabel encodes the text again, so the check above needs to keep no result.
    auto session = ZLV_TRY(DriveSession::Open(map, letter, VolumeAccess::Write));
    return session->SetLabel(label);
}

}  // namespace platform
