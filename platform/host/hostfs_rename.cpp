#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/hostfs.h"

namespace platform {
namespace {

bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Without renameat2 flags: a hard link cannot replace anything either.
int LinkIntoPlace(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    return errno;
}

// Last resort where the file system offers neither: check, then rename.
int CheckedRename(const std::string& from, const std::string& to, Replace replace) {
    if (IsDirectory(to)) return EISDIR;
    if (IsReadOnly(to) || (replace == Replace::Nothing && FileExists(to))) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The name is taken: swap atomically, look at what was there, and swap back
// when it must not be replaced, so no read-only file is lost at any moment.
int ExchangeIntoPlace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
        return Unsupported(errno) ? CheckedRename(from, to, Replace::WritableFile) : errno;
    }
    const bool directory = IsDirectory(from);
    if (directory || IsReadOnly(from)) {
        renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
        return directory ? EISDIR : EEXIST;
    }
    // The new file is in place; what it displaced was a writable file anyway.
    unlink(from.c_str());
    return 0;
}

int Publish(const std::string& from, const std::string& to, Replace replace) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (Unsupported(error)) {
        error = LinkIntoPlace(from, to);
        if (error == 0) return 0;
        if (error != EEXIST) return CheckedRename(from, to, replace);
    }
    if (error == EEXIST && IsDirectory(to)) return EISDIR;
    if (error != EEXIST || replace == Replace::Nothing) return error;
    return ExchangeIntoPlace(from, to);
}

}  // namespace

Result<void, HostError> PublishFile(const std::string& from, const std::string& to,
                                    Replace replace) {
    const int error = Publish(from, to, replace);
    if (error != 0) return HostError{error};
    return {};
}

}  // namespace platform
