#include "platform/host/ownfolders.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/uniquefd.h"

namespace platform {
namespace {

constexpr mode_t kFolderMode = 0777;  // the umask decides, as for any new folder

// A temporary being written is touched all the time, and one sealed for a
// batch lives only until the batch is published: one this old is a leftover.
constexpr time_t kStaleSeconds = 60;

bool MadeOrThere(int result) {
    return result == 0 || errno == EEXIST;
}

}  // namespace

bool MakeOwnDirectory(const std::string& path) {
    if (!MadeOrThere(mkdir(path.c_str(), kFolderMode))) return false;
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<void, HostError> MakeFoldersBelow(const std::string& root, const std::string& below) {
    UniqueFd at(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at.valid()) return LastHostError();
    size_t begin = 0;
    while (begin < below.size()) {
        size_t end = below.find('/', begin);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) continue;
        if (!MadeOrThere(mkdirat(at.get(), name.c_str(), kFolderMode))) return LastHostError();
        UniqueFd next(
            openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return LastHostError();
        at = std::move(next);
    }
    return {};
}

namespace {

// Our temporaries in the open folder written to before staleBefore; with
// depth, those in the folders below it as well (never through a link).
int RemoveTemporariesAt(UniqueFd folder, time_t staleBefore, int depth) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(folder.get()), closedir);
    if (!dir) return 0;
    folder.release();
    const int at = dirfd(dir.get());
    const size_t prefix = std::strlen(kTemporaryPrefix);
    int removed = 0;
    while (const dirent* e = readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        if (fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode) && depth > 0) {
            removed += RemoveTemporariesAt(
                UniqueFd(openat(at, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                staleBefore, depth - 1);
            continue;
        }
        if (std::strncmp(e->d_name, kTemporaryPrefix, prefix) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_mtime > staleBefore) continue;
        if (unlinkat(at, e->d_name, 0) == 0) ++removed;
    }
    return removed;
}

UniqueFd OpenFolder(const std::string& folder) {
    return UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

int RemoveStaleTemporaries(const std::string& folder) {
    return RemoveTemporariesAt(OpenFolder(folder), time(nullptr) - kStaleSeconds, 0);
}

int RemoveTemporariesBelow(const std::string& folder, int depth) {
    return RemoveTemporariesAt(OpenFolder(folder), std::numeric_limits<time_t>::max(), depth);
}

}  // namespace platform
