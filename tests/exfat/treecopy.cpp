/*
 * Copies drive E: into a host folder and notes the outcome for each path, so that tests can
 * compare both with what they expect. CopyDrive opens the session and starts CopyTree at the root,
 * which calls itself for each subfolder; the session is handed back for further questions.
 */
#include "tests/exfat/treecopy.h"

#include <sys/stat.h>

#include <filesystem>

namespace exfattest {

// The folder must end in a backslash, as the search pattern and the paths are made by appending to
// it, and host must exist already.
void CopyTree(platform::DriveSession& session, const std::string& folder, const std::string& host,
              TreeCopy& out) {
    platform::FindData found;
    platform::SearchHandle search = session.FindFirst(folder + "*", found);
    // A search that finds nothing or fails is false, so the loop does not run and out stays as it
    // is.
    for (bool more = static_cast<bool>(search); more; more = session.FindNext(search, found)) {
        // Following these entries would list the same folders over and over.
        if (found.name == "." || found.name == "..") continue;
        const std::string path = folder + found.name;
        if (found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            out[path + "\\"].ok = true;
            std::filesystem::create_directory(host + "/" + found.name);
            CopyTree(session, path + "\\", host + "/" + found.name, out);
            continue;
        }
        // Copies the file the search stands on, so this must come before the next FindNext.
        auto copied = session.CopyFound(search, host + "/" + found.name, true, nullptr);
        Copied& c = out[path];
        c.ok = copied.ok();
        // A failed copy keeps the default report, with ok false.
        if (copied) c.report = *copied;
        c.entryOffset = found.entryOffset;
    }
}

std::unique_ptr<platform::DriveSession> CopyDrive(const platform::DriveMap& map,
                                                  const std::string& host, TreeCopy& out) {
    std::filesystem::create_directory(host);
    auto session = platform::DriveSession::Open(map, 'E', platform::VolumeAccess::Read);
    if (!session) return nullptr;
    CopyTree(**session, "E:\\", host, out);
    return std::move(*session);
}

std::map<std::string, int64_t> Times(const std::string& root) {
    std::map<std::string, int64_t> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        stat(e.path().c_str(), &st);
        // Paths relative to the root let the maps of two different trees compare equal.
        out[std::filesystem::relative(e.path(), root)] = st.st_mtim.tv_sec;
    }
    return out;
}

}  // namespace exfattest
