#include "platform/host/missingfolder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder a path would be made in; "/" has none above it.
std::string ParentOf(const std::string& path) {
    std::string::size_type end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    const std::string::size_type slash = path.rfind('/', end);
    if (slash == std::string::npos) return ".";
    end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// The nearest level above that exists; a file there would have given ENOTDIR.
std::string ExistingAncestor(const std::string& path) {
    std::string at = ParentOf(path);
    struct stat st {};
    while (stat(at.c_str(), &st) != 0 && errno == ENOENT && at != "/" && at != ".") {
        at = ParentOf(at);
    }
    return at;
}

}  // namespace

int MissingFolderError(const std::string& path) {
    if (path.empty()) return ENOENT;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : EEXIST;
    if (errno != ENOENT) return errno;
    if (access(ExistingAncestor(path).c_str(), W_OK | X_OK) != 0) return errno;
    return ENOENT;
}

}  // namespace platform
