/*
 * Builds a host file under a temporary name and renames it into place, so the destination is
 * untouched while data is still arriving. Begin creates the temporary and Write or Receive fills
 * it. Then either Commit stamps, syncs and renames in one go, or Seal stamps and closes the file
 * and leaves the rename to Publish. Until a rename succeeds, the destructor removes the temporary.
 * DigestHostFile stands apart and reads a finished file back for its size and hash.
 */
#include "platform/fat/hostcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/fat/filereader.h"
#include "platform/hostfs.h"

namespace platform::fat {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Result<bool, FileError> CheckDestination(const std::string& destination, bool failIfExists) {
    struct stat st {};
    // lstat looks at a symbolic link itself, so even a dangling link counts as an existing
    // destination.
    if (lstat(destination.c_str(), &st) != 0) {
        return errno == ENOENT ? Result<bool, FileError>(true) : FileError::HostIo;
    }
    if (failIfExists) return FileError::Exists;
    if (S_ISDIR(st.st_mode)) return FileError::HostIo;
    if (IsReadOnly(destination)) return FileError::ReadOnly;
    return true;
}

mode_t CurrentUmask() {
    // umask can report the mask only by replacing it, so the old value is put back at once.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

}  // namespace

HostCopy::HostCopy(std::string destination, std::string temporary, UniqueFd fd)
    : m_destination(std::move(destination)),
      m_temporary(std::move(temporary)),
      m_folder(FolderOf(m_destination)),
      m_fd(std::move(fd)) {
    struct stat st {};
    if (fstat(m_fd.get(), &st) == 0) m_device = st.st_dev;
}

HostCopy::~HostCopy() {
    if (!m_committed) unlink(m_temporary.c_str());
}

Result<std::unique_ptr<HostCopy>, FileError> HostCopy::Begin(const std::string& destination,
                                                             bool failIfExists) {
    auto ok = CheckDestination(destination, failIfExists);
    if (!ok) return ok.error();
    // In the destination's own folder, because rename cannot cross file systems. mkostemp writes
    // the final name over the X characters in place.
    std::string temporary = FolderOf(destination) + "/.zlvcopy-XXXXXX";
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return FileError::HostIo;
    return std::unique_ptr<HostCopy>(new HostCopy(destination, temporary, std::move(fd)));
}

bool HostCopy::Write(const uint8_t* data, size_t len) {
    m_hash.Update(data, len);
    return WriteAll(data, len);
}

bool HostCopy::WriteAll(const uint8_t* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(m_fd.get(), data, len);
        if (n < 0 && errno == EINTR) continue;
        // A short write goes round again with the rest; a write of nothing counts as failure, or
        // the loop could spin for ever.
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

Result<bool, FileError> HostCopy::Receive(BlockSource& source, uint64_t offset, uint64_t len,
                                          std::vector<uint8_t>& buffer) {
    while (len > 0) {
        const size_t sent = source.SendAt(offset, m_fd.get(), static_cast<size_t>(len));
        // SendAt giving 0 is not an error here: the rest, from the advanced offset, goes through
        // the buffer instead. Neither way feeds m_hash, unlike Write.
        if (sent == 0) break;
        offset += sent;
        len -= sent;
    }
    if (len == 0) return true;
    auto read = ReadRange(source, offset, len, buffer,
                          [this](const uint8_t* data, size_t n) { return WriteAll(data, n); });
    if (!read) return read;
    if (!*read) return FileError::HostIo;
    return true;
}

bool HostCopy::Stamp(int64_t lastWriteTime, bool readOnly) {
    // mkostemp creates the file for its owner alone, so the usual mode is set here: umask 022
    // gives 0644, or 0444 when read-only.
    mode_t mode = 0666 & ~CurrentUmask();
    if (readOnly) mode &= ~kWriteBits;
    // Must come after the last write, which would set the modification time anew.
    timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(lastWriteTime), 0}};
    return futimens(m_fd.get(), times) == 0 && fchmod(m_fd.get(), mode) == 0;
}

Result<bool, FileError> HostCopy::Commit(int64_t lastWriteTime, bool readOnly) {
    // The data is synced before the rename, so that the new name cannot outlive a crash without
    // its contents. release() gives up the descriptor, so it is not closed twice.
    if (!Stamp(lastWriteTime, readOnly) || fsync(m_fd.get()) != 0 || close(m_fd.release()) != 0) {
        return FileError::HostIo;
    }
    auto published = Publish();
    if (!published) return published;
    // The rename has already happened here: on this error the new file stays at the destination.
    if (!SyncDirectory(m_folder)) return FileError::HostIo;
    return true;
}

Result<bool, FileError> HostCopy::Seal(int64_t lastWriteTime, bool readOnly, bool startWriteback) {
    if (!Stamp(lastWriteTime, readOnly)) return FileError::HostIo;
    // Only starts the writing and does not wait, so Seal does not promise that the data is on the
    // disk; the result is ignored.
    if (startWriteback) sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (close(m_fd.release()) != 0) return FileError::HostIo;
    return true;
}

Result<bool, FileError> HostCopy::Publish() {
    if (rename(m_temporary.c_str(), m_destination.c_str()) != 0) return FileError::HostIo;
    m_committed = true;
    return true;
}

Result<FileDigest, FileError> DigestHostFile(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return FileError::HostIo;
    // The pages are clean after fsync; dropping them makes this a read from the disk.
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_WILLNEED);
    // Left unfilled: zeroing a piece for every small file read back costs more than the read.
    constexpr size_t kBuffer = kMaxPiece;
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBuffer);
    ContentHash hash;
    FileDigest digest;
    for (;;) {
        ssize_t n = read(fd.get(), buffer.get(), kBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileError::HostIo;
        if (n == 0) break;
        hash.Update(buffer.get(), static_cast<size_t>(n));
        digest.bytes += static_cast<uint64_t>(n);
    }
    digest.hash = hash.Final();
    return digest;
}

}  // namespace platform::fat
