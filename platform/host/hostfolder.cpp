/*
 * Keeps a folder's descriptor open along with its device number, and caches the last folder asked
 * for so that successive files share it.
 */
#include "platform/host/hostfolder.h"

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host/hostfs.h"

namespace platform {

HostFolder::HostFolder(std::string path, UniqueFd fd, uint64_t device)
    : m_path(std::move(path)), m_fd(std::move(fd)), m_device(device) {}

Result<std::shared_ptr<const HostFolder>, HostError> HostFolder::Open(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return LastHostError();
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return LastHostError();
    return std::shared_ptr<const HostFolder>(new HostFolder(path, std::move(fd), st.st_dev));
}

bool HostFolder::Holds(const std::string& path) const {
    // Compares text alone: "/a/x" is held by a folder opened as "/a", not by one opened as "/a/".
    return FolderOf(path) == m_path;
}

std::string HostFolder::NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

std::shared_ptr<const HostFolder> RecentFolder::For(const std::string& path) {
    if (m_folder && m_folder->path() == path) return m_folder;
    auto opened = HostFolder::Open(path);
    // A failed open empties the cache, so the next call tries again; earlier callers keep their
    // folder through their own pointer.
    m_folder = opened ? std::move(opened.value()) : nullptr;
    return m_folder;
}

}  // namespace platform
