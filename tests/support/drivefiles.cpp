/*
 * Offers find, copy and delete calls in the Win32 style on top of DriveSession. The forms that
 * take a DriveMap open a session for the path's drive letter; copy and delete then locate the file
 * by searching its folder and act on that search. Copy and delete report failures as FileError,
 * while the find calls give an empty handle or false.
 */
#include "tests/support/drivefiles.h"

#include "platform/text/asciifold.h"

namespace testsupport {
namespace {

using platform::FileError;

// A search of the path's folder that reported the file last; empty when the
// folder holds no file of that name.
platform::SearchHandle FindFile(platform::DriveSession& session, const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    // A path without a backslash, or ending in one, names no file.
    if (slash == std::string::npos || slash + 1 == path.size()) return platform::SearchHandle();
    const std::string name = path.substr(slash + 1);
    platform::FindData found;
    // Lists the whole folder and compares names itself, so a * or ? in the name is not taken as a
    // pattern. For E:\DCIM\A.JPG it searches E:\DCIM\* for A.JPG.
    platform::SearchHandle search = session.FindFirst(path.substr(0, slash + 1) + "*", found);
    for (bool more = bool(search); more; more = session.FindNext(search, found)) {
        const bool folder = (found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Returns at the hit without another step, since CopyFound and DeleteFound are handed the
        // search and not a name. A folder of the same name is passed over.
        if (!folder && platform::SameFoldedAscii(found.name, name)) return search;
    }
    return platform::SearchHandle();
}

platform::Result<std::unique_ptr<platform::DriveSession>, FileError> SessionFor(
    const platform::DriveMap& map, const std::string& path, platform::VolumeAccess access) {
    // The length is tested before path[1] is read. The shortest path accepted has three
    // characters, such as E:\.
    if (path.size() < 3 || path[1] != ':') return FileError::NotFound;
    return platform::DriveSession::Open(map, path[0], access);
}

}  // namespace

platform::SearchHandle FindFirstFileA(const platform::DriveMap& map, const std::string& pattern,
                                      platform::FindData& found) {
    auto session = SessionFor(map, pattern, platform::VolumeAccess::Read);
    // A drive that cannot be opened looks the same to the caller as a pattern with no match.
    if (!session) return platform::SearchHandle();
    return (*session)->FindFirst(pattern, found);
}

bool FindNextFileA(const platform::SearchHandle& search, platform::FindData& found) {
    return search && search->Next(found);
}

// Takes the handle by reference, so the caller's own becomes empty and a later FindNextFileA
// returns false.
void FindClose(platform::SearchHandle& search) {
    search.reset();
}

platform::Result<platform::CopyReport, FileError> CopyFile(platform::DriveSession& session,
                                                           const std::string& path,
                                                           const std::string& destination,
                                                           bool failIfExists) {
    const platform::SearchHandle search = FindFile(session, path);
    if (!search) return FileError::NotFound;
    return session.CopyFound(search, destination, failIfExists, nullptr);
}

platform::Result<void, FileError> DeleteFile(platform::DriveSession& session,
                                             const std::string& path) {
    const platform::SearchHandle search = FindFile(session, path);
    if (!search) return FileError::NotFound;
    return session.DeleteFound(search);
}

platform::Result<platform::CopyReport, FileError> CopyFileA(const platform::DriveMap& map,
                                                            const std::string& source,
                                                            const std::string& destination,
                                                            bool failIfExists) {
    auto session = ZLV_TRY(SessionFor(map, source, platform::VolumeAccess::Read));
    return CopyFile(*session, source, destination, failIfExists);
}

platform::Result<void, FileError> DeleteFileA(const platform::DriveMap& map,
                                              const std::string& path) {
    auto session = ZLV_TRY(SessionFor(map, path, platform::VolumeAccess::Write));
    // On failure ZLV_TRY returns the error from here, so the flush is skipped.
    ZLV_TRY(DeleteFile(*session, path));
    // The flush result is passed on, so a failed flush makes the whole delete fail.
    return session->Flush();
}

}  // namespace testsupport
