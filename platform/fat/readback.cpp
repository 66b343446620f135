/*
 * Asks for copied files to be read back ahead of time, within limits on files and bytes, and later
 * compares each with the size and hash noted when it was written.
 */
#include "platform/readback.h"

#include <algorithm>

#include "platform/fat/hostcopy.h"

namespace platform {

bool ReadBackQueue::Ahead(const std::string& path, uint64_t bytes) {
    // An empty queue takes a file of any size; otherwise one above kMaxBytes could never enter.
    if (!m_asked.empty() && (m_asked.size() >= kMaxFiles || m_bytes + bytes > kMaxBytes)) {
        return false;
    }
    // One that cannot be opened now is tried again when it is checked.
    m_asked.push_back({path, bytes, fat::RequestFromDevice(path)});
    m_bytes += bytes;
    return true;
}

bool ReadBackQueue::ReadsBackEqual(const std::string& path, const CopyReport& written) {
    auto it = std::find_if(m_asked.begin(), m_asked.end(),
                           [&path](const Asked& a) { return a.path == path; });
    UniqueFd fd;
    if (it != m_asked.end()) {
        fd = std::move(it->fd);
        ++it;
        // Files queued before the match are dropped with it, so checks should follow queue order;
        // a dropped file is simply requested again.
        for (auto gone = m_asked.begin(); gone != it; ++gone) m_bytes -= gone->bytes;
        m_asked.erase(m_asked.begin(), it);
    }
    if (!fd.valid()) fd = fat::RequestFromDevice(path);
    if (!fd.valid()) return false;
    auto digest = fat::DigestHostFile(fd.get());
    return digest && digest->bytes == written.bytes && digest->hash == written.hash;
}

}  // namespace platform
