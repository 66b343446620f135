/*
 * Wraps the platform's host file in calls that return BOOL or a count and keep the error code in
 * m_errno. Only Open clears that code, so an error from Read, Write or Close stays readable until
 * the next Open. The static status calls report failure by their result alone.
 */
#include "framework/file.h"

#include <cerrno>

#include "platform/host/hostfs.h"

namespace {

platform::HostAccess AccessFor(UINT flags) {
    // The low two bits hold the access mode; modeRead is 0 and so takes the default branch, as
    // does 3.
    switch (flags & 3) {
        case CFile::modeWrite:
            return platform::HostAccess::Write;
        case CFile::modeReadWrite:
            return platform::HostAccess::ReadWrite;
        default:
            return platform::HostAccess::Read;
    }
}

}  // namespace

CFile::~CFile() {
    Close();
}

BOOL CFile::Failed(platform::HostError error) {
    m_errno = error.code;
    return FALSE;
}

BOOL CFile::Open(const std::string& path, UINT flags) {
    // Closing comes before the reset, so an error from closing the previous file does not show up
    // as this Open's error.
    Close();
    m_errno = 0;
    auto file = platform::HostFile::Open(path, AccessFor(flags), (flags & modeCreate) != 0);
    if (!file) return Failed(file.error());
    m_file = std::move(*file);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    auto read = m_file.Read(buffer, count);
    if (!read) {
        Failed(read.error());
        return 0;
    }
    return static_cast<UINT>(*read);
}

BOOL CFile::Write(const void* buffer, UINT count) {
    auto written = m_file.Write(buffer, count);
    return written ? TRUE : Failed(written.error());
}

void CFile::Close() {
    auto closed = m_file.Close();
    if (!closed) m_errno = closed.error().code;
}

std::string CFile::LastErrorText() const {
    return platform::DescribeHostError(platform::HostError{m_errno});
}

BOOL CFile::GetStatus(const std::string& path, CFileStatus& status) {
    auto found = platform::FileStatus(path);
    if (!found) return FALSE;
    status.m_mtime = found->lastWriteTime;
    status.m_size = found->size;
    // A read-only directory yields 0x01 | 0x10 = 0x11.
    status.m_attribute = found->readOnly ? readOnly : normal;
    if (found->directory) status.m_attribute |= directory;
    status.m_szFullName = found->fullName;
    return TRUE;
}

// Sets the modification time (when given) and the read-only attribute as the
// write bits of the mode.
BOOL CFile::SetStatus(const std::string& path, const CFileStatus& status) {
    if (!platform::FileExists(path)) return FALSE;
    // A zero time means "leave it unchanged".
    if (status.m_mtime != 0 && !platform::SetLastWriteTime(path, status.m_mtime)) return FALSE;
    return platform::SetReadOnly(path, (status.m_attribute & readOnly) != 0).ok() ? TRUE : FALSE;
}
