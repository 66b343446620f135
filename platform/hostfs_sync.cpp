/*
 * Flushes a whole file system, reached through a read-only descriptor on a path in it.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/hostfs.h"
#include "platform/uniquefd.h"

namespace platform {

bool SyncFileSystem(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && syncfs(fd.get()) == 0;
}

}  // namespace platform
