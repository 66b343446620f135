/*
 * Remembers how files looked when the program closed them and later tells whether a file still
 * looks that way. Closing takes a stamp from the open descriptor, and LeftAsWritten compares it
 * with a fresh stat of the path; a mutex guards the list they share.
 */
#include "platform/ownwrites.h"

#include <algorithm>

namespace platform {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool OwnWrites::Stamp::operator==(const Stamp& o) const {
    // The change time also shows a rewrite that kept the size and put the modification time back.
    return SameFile(o) && size == o.size && SameTime(modified, o.modified) &&
           SameTime(changed, o.changed);
}

OwnWrites::Stamp OwnWrites::StampOf(const struct stat& st) {
    return Stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                 static_cast<int64_t>(st.st_size), st.st_mtim, st.st_ctim};
}

void OwnWrites::Closing(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    const Stamp now = StampOf(st);
    std::lock_guard lock(m_mutex);
    // Dropping the file's older stamp keeps one per file, and appending the new one keeps the
    // oldest in front, where the limit removes it.
    std::erase_if(m_stamps, [&now](const Stamp& s) { return s.SameFile(now); });
    m_stamps.push_back(now);
    if (m_stamps.size() > kRemembered) m_stamps.erase(m_stamps.begin());
}

bool OwnWrites::LeftAsWritten(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    const Stamp now = StampOf(st);
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_stamps.begin(), m_stamps.end(),
                           [&now](const Stamp& s) { return s.SameFile(now); });
    if (it == m_stamps.end()) return false;
    if (*it == now) return true;
    // Someone else wrote it since: this record will never match again.
    m_stamps.erase(it);
    return false;
}

}  // namespace platform
