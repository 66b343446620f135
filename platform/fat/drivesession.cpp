#include "platform/drivesession.h"

#include "platform/fat/drivepath.h"
#include "platform/fat/drivesearch.h"
#include "platform/fat/mounteddrive.h"
#include "platform/fat/volumefiles.h"

namespace platform {

DriveSession::DriveSession(char letter, std::unique_ptr<fat::MountedDrive> drive)
    : m_letter(letter), m_drive(std::move(drive)), m_token(std::make_shared<char>(0)) {}

DriveSession::~DriveSession() {
    Flush();
}

bool DriveSession::Flush() {
    if (!m_unflushed) return true;
    m_unflushed = false;
    return m_drive->volume().source().Flush();
}

Result<std::unique_ptr<DriveSession>, FileError> DriveSession::Open(char letter,
                                                                    VolumeAccess access) {
    auto parsed = fat::ParseDrivePath(std::string(1, letter) + ":\\");
    if (!parsed) return FileError::NoDrive;
    auto drive = fat::MountedDrive::Open(parsed->letter, access);
    if (!drive) return drive.error();
    return std::unique_ptr<DriveSession>(new DriveSession(parsed->letter, std::move(*drive)));
}

SearchHandle DriveSession::FindFirst(const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    if (!folder || folder->letter != m_letter) return SearchHandle();
    return SearchFolder(m_drive->volume(), *folder, found, m_token);
}

Result<CopyReport, FileError> DriveSession::CopyFound(const SearchHandle& search,
                                                      const std::string& destination,
                                                      bool failIfExists, CopyBatch* batch) {
    const fat::DirItem* item = search ? search->Current(m_token) : nullptr;
    if (!item) return FileError::NotFound;
    return fat::CopyItem(m_drive->volume(), *item, destination, failIfExists, batch);
}

Result<bool, FileError> DriveSession::DeleteFile(const std::string& path) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->letter != m_letter) return FileError::NotFound;
    m_unflushed = true;
    return fat::DeletePath(m_drive->volume(), parsed->parts, false);
}

}  // namespace platform
