#pragma once

#include <string>

#include "platform/drivefiles.h"
#include "platform/drivemap.h"
#include "platform/files/drivesession.h"
#include "platform/result.h"

// Windows' file functions for paths on a drive ("E:\\DCIM\\IMG_0001.JPG"),
// each through a drive session of its own, as tests reach a drive by path.
namespace testsupport {

// pattern: a drive folder followed by "*". The session closes on return: the
// search lists its entries, which can no longer be copied through it.
platform::SearchHandle FindFirstFileA(const platform::DriveMap& map, const std::string& pattern,
                                      platform::FindData& found);
bool FindNextFileA(const platform::SearchHandle& search, platform::FindData& found);
void FindClose(platform::SearchHandle& search);

// Copies a file of a drive to a host path, synced into place and read back.
platform::Result<platform::CopyReport, platform::FileError> CopyFileA(
    const platform::DriveMap& map, const std::string& source, const std::string& destination,
    bool failIfExists);
// Deletes a file of a drive and flushes the delete to the device.
platform::Result<void, platform::FileError> DeleteFileA(const platform::DriveMap& map,
                                                        const std::string& path);

// The same inside an open session: the file found by a search of its folder
// (its name compared with ASCII case folded, as the FAT looks names up).
platform::Result<platform::CopyReport, platform::FileError> CopyFile(
    platform::DriveSession& session, const std::string& path, const std::string& destination,
    bool failIfExists);
platform::Result<void, platform::FileError> DeleteFile(platform::DriveSession& session,
                                                       const std::string& path);

}  // namespace testsupport
