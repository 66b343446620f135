#include "platform/host/ownfolders.h"

#include <cerrno>
#include <cstring>
#include <ctime>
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

int RemoveStaleTemporaries(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return 0;
    const int at = dirfd(dir.get());
    const size_t prefix = std::strlen(kTemporaryPrefix);
    const time_t staleBefore = time(nullptr) - kStaleSeconds;
    int removed = 0;
    while (const dirent* e = readdir(dir.get())) {
        if (std::strncmp(e->d_name, kTemporaryPrefix, prefix) != 0) continue;
        struct stat st {};
        if (fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_mtime > staleBefore) continue;
        if (unlinkat(at, e->d_name, 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
