/*
 * Picks the user's data folder, makes and enters a work folder, and tests the current one.
 * EnterWorkFolder changes the current directory of the whole process; it and CheckWorkFolder
 * return 0 or an errno.
 */
#include "platform/sys/workfolder.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : "";
}

// mkdir -p: each missing level in turn; an existing folder is no error.
int MakeFolders(const std::string& path) {
    // Starting at 1 keeps a leading slash from making an empty level: "/a/b" gives "/a", then
    // "/a/b".
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        if (!level.empty() && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        if (end == std::string::npos) return 0;
    }
}

}  // namespace

std::string UserDataFolder() {
    const std::string data = Environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks.
    if (!data.empty() && data.front() == '/') return data + "/zelvan";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/zelvan";
}

int EnterWorkFolder(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (const int error = MakeFolders(path); error != 0) return error;
    // A plain file at the path passes MakeFolders as EEXIST; chdir then reports ENOTDIR.
    return chdir(path.c_str()) == 0 ? 0 : errno;
}

int CheckWorkFolder() {
    // Adding or removing entries in a folder takes both write and search permission.
    return access(".", W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace platform
