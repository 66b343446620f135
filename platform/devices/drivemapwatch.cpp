/*
 * Follows the drive map folder with two inotify watches on one non-blocking descriptor. The
 * folder's watch reports its entries; the parent's reports the folder itself coming or going and
 * has the folder's watch dropped or set anew. Drain cuts what it reads into events and hands each
 * to the handler of the watch it belongs to. Either watch may be -1 while the other carries on.
 */
#include "platform/devices/drivemapwatch.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/devicewatch.h"

namespace platform {
namespace {

constexpr uint32_t kFolderMask =
    IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
constexpr uint32_t kParentMask = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

// A new regular file is still being written: it arrives when its writer closes
// it. A hard link to an existing image is complete at once.
bool IsFileStillBeingWritten(const std::string& path) {
    // lstat does not follow links, so a symbolic link is no regular file and counts as complete
    // when it is created.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

std::pair<std::string, std::string> SplitFolder(const std::string& folder) {
    // "/srv/drives/" gives "/srv" and "drives", "/drives" gives "/" and "drives", and a bare
    // "drives" gives "." and "drives".
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return {".", trimmed};
    return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

}  // namespace

std::unique_ptr<DriveMapWatch> DriveMapWatch::Open(const DriveMap& map) {
    UniqueFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.valid()) return nullptr;
    std::unique_ptr<DriveMapWatch> watch(new DriveMapWatch(std::move(fd), map));
    const std::string parent = SplitFolder(map.folder()).first;
    watch->m_parentWatch = inotify_add_watch(watch->m_fd.get(), parent.c_str(), kParentMask);
    // The parent is watched first, so a folder made between the two calls still raises an event
    // that sets its watch.
    watch->WatchFolder();
    if (watch->m_parentWatch < 0 && watch->m_folderWatch < 0) return nullptr;
    return watch;
}

DriveMapWatch::DriveMapWatch(UniqueFd fd, DriveMap map)
    : m_fd(std::move(fd)),
      m_map(std::move(map)),
      m_folderName(SplitFolder(m_map.folder()).second) {}

void DriveMapWatch::WatchFolder() {
    m_folderWatch = inotify_add_watch(m_fd.get(), m_map.folder().c_str(), kFolderMask);
}

void DriveMapWatch::DropFolder() {
    // Removing a watch queues an IN_IGNORED for its old number. By the time that is read,
    // m_folderWatch holds another value, so it cannot clear a newer watch.
    if (m_folderWatch >= 0) inotify_rm_watch(m_fd.get(), m_folderWatch);
    m_folderWatch = -1;
}

void DriveMapWatch::Drain(std::vector<uint32_t>& codes) {
    alignas(inotify_event) std::array<char, 8192> buf{};
    for (;;) {
        const ssize_t n = read(m_fd.get(), buf.data(), buf.size());
        // An empty queue makes read fail at once, which is the normal way out.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + at);
            // The kernel pads the name with zero bytes up to len, so it is taken as a C string;
            // events about the watched folder itself have no name.
            const std::string name = ev->len > 0 ? std::string(ev->name) : std::string();
            // Must be tested first: an overflow event carries the watch number -1, which would
            // equal m_folderWatch while the folder is not watched.
            if (ev->mask & IN_Q_OVERFLOW) {
                codes.push_back(DBT_DEVICEARRIVAL);  // something was missed: look at everything
            } else if (ev->wd == m_folderWatch) {
                OnFolderEvent(ev->mask, name, codes);
            } else if (ev->wd == m_parentWatch) {
                OnParentEvent(ev->mask, name, codes);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
}

void DriveMapWatch::OnFolderEvent(uint32_t mask, const std::string& name,
                                  std::vector<uint32_t>& codes) {
    if (mask & IN_IGNORED) {
        m_folderWatch = -1;
        return;
    }
    // Only "E:" and its kin are drive letters; other names in the folder are not ours.
    if (!DriveMap::EntryLetter(name)) return;
    const std::string entry = m_map.folder() + "/" + name;
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        codes.push_back(DBT_DEVICEREMOVECOMPLETE);
    } else if (mask & IN_CREATE) {
        if (!IsFileStillBeingWritten(entry)) codes.push_back(DBT_DEVICEARRIVAL);
    } else if (mask & IN_MOVED_TO) {
        codes.push_back(DBT_DEVICEARRIVAL);
    } else if (mask & IN_CLOSE_WRITE) {
        if (!m_map.ownWrites()->LeftAsWritten(entry)) codes.push_back(DBT_DEVICEARRIVAL);
    }
}

void DriveMapWatch::OnParentEvent(uint32_t mask, const std::string& name,
                                  std::vector<uint32_t>& codes) {
    if (name != m_folderName) return;
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        // The old watch may still follow a folder that was moved elsewhere, so it is dropped
        // before the path is watched afresh.
        DropFolder();
        WatchFolder();
        codes.push_back(DBT_DEVICEARRIVAL);
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        // A moved folder keeps its watch; the map is gone from here all the same.
        DropFolder();
        codes.push_back(DBT_DEVICEREMOVECOMPLETE);
    }
}

}  // namespace platform
