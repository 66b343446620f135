/*
 * Works out the data and backup folders from the environment, and makes and enters a work folder.
 * UserDataFolder and VisibleBackupRoot build paths without creating them, and give an empty string
 * when no home folder is known; EnterWorkFolder answers such a path with ENOENT. CheckWorkFolder
 * tests the current folder, so its answer depends on an earlier EnterWorkFolder.
 */
#include "platform/session/workfolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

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
    // The user database stands in when HOME is unset or empty.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : "";
}

// mkdir -p: each missing level in turn; an existing folder is no error.
int MakeFolders(const std::string& path) {
    // Searching from 1 skips a leading slash: "/a/b" makes "/a", then "/a/b", where find gives
    // npos and substr takes the whole path.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        if (!level.empty() && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        if (end == std::string::npos) return 0;
    }
}

// The pictures folder a user-dirs.dirs line names: "$HOME/..." or absolute;
// empty for any other line, and for the home folder itself (the folder turned off).
std::string PicturesFolderOf(const std::string& line, const std::string& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    // The size check keeps the key's own opening quote from passing as the closing one.
    if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') return {};
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    // With home "/home/u", "$HOME/Pictures" becomes "/home/u/Pictures".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // "$HOME/" has lost its slash by now, so it equals home and is turned down too.
    if (value.empty() || value.front() != '/' || value == home) return {};
    return value;
}

std::string PicturesFolder(const std::string& home) {
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    // If the file cannot be opened, the loop reads nothing and the result stays empty.
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string found;
    // The last line for the key counts, as for the desktop's own tools.
    for (std::string line; std::getline(dirs, line);) {
        if (std::string folder = PicturesFolderOf(line, home); !folder.empty()) found = folder;
    }
    return found;
}

}  // namespace

std::string VisibleBackupRoot() {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    const std::string pictures = PicturesFolder(home);
    return (pictures.empty() ? home : pictures) + "/Zelvan";
}

std::string UserDataFolder() {
    const std::string data = Environment("XDG_DATA_HOME");
    if (!data.empty() && data.front() == '/') return data + "/zelvan";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/zelvan";
}

int EnterWorkFolder(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (const int error = MakeFolders(path); error != 0) return error;
    // MakeFolders accepts EEXIST for a plain file as well; chdir then reports ENOTDIR.
    return chdir(path.c_str()) == 0 ? 0 : errno;
}

int CheckWorkFolder() {
    // Making a file in a folder takes both write and search permission.
    return access(".", W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace platform
