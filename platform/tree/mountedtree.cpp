#include "platform/tree/mountedtree.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatcopy/copytohost.h"
#include "platform/fatdir/names.h"

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What the file system's failure is to a file operation (a card pulled out, a
// medium made read-only), by the errno it failed with.
FileError TreeFault(int err) {
    return FileErrorOf(DeviceErrorFromErrno(err));
}

// Reads the file to its end into the copy; complete when that was its size.
Result<fat::ReadOutcome, FileError> WriteWhole(int fd, uint64_t size, fat::HostCopy& copy,
                                               std::vector<uint8_t>& buffer) {
    fat::ReadOutcome outcome;
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TreeFault(errno);
        if (n == 0) break;
        if (!copy.Write(buffer.data(), static_cast<size_t>(n))) return FileError::HostIo;
        outcome.bytes += static_cast<uint64_t>(n);
    }
    outcome.complete = outcome.bytes == size;
    return outcome;
}

// The entry's file opened for reading, while its name still stands for it.
Result<UniqueFd, FileError> OpenEntry(int folder, const FindData& entry, uint64_t device,
                                      struct stat& st) {
    // Non-blocking, so that a fifo put in its place cannot hold the open.
    UniqueFd fd(openat(folder, entry.name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno == ENOENT || errno == ELOOP ? FileError::NotFound : TreeFault(errno);
    }
    if (fstat(fd.get(), &st) != 0) return TreeFault(errno);
    // Another file put in its place shows in its size or time; its inode may
    // change with nobody to blame (FUSE renumbers what it forgot).
    if (!S_ISREG(st.st_mode) || st.st_dev != device ||
        static_cast<uint64_t>(st.st_size) != entry.size || st.st_mtime != entry.lastWriteTime) {
        return FileError::NotFound;
    }
    if (fcntl(fd.get(), F_SETFL, 0) != 0) return TreeFault(errno);
    return fd;
}

}  // namespace

Result<std::unique_ptr<MountedTree>, FileError> MountedTree::Open(const std::string& mountPoint,
                                                                  std::string label) {
    UniqueFd root(open(mountPoint.c_str(), kFolderFlags));
    struct stat st {};
    if (!root.valid() || fstat(root.get(), &st) != 0) return FileError::NoDrive;
    return std::unique_ptr<MountedTree>(
        new MountedTree(std::move(root), st.st_dev, std::move(label)));
}

UniqueFd MountedTree::OpenFolder(const std::vector<std::string>& parts) const {
    UniqueFd folder(openat(m_root.get(), ".", kFolderFlags));
    for (const std::string& part : parts) {
        if (!folder.valid() || !fat::IsSafeName(part)) return UniqueFd();
        folder = UniqueFd(openat(folder.get(), part.c_str(), kFolderFlags));
        struct stat st {};
        if (folder.valid() && (fstat(folder.get(), &st) != 0 || st.st_dev != m_device)) {
            return UniqueFd();
        }
    }
    return folder;
}

SearchHandle MountedTree::Search(const std::vector<std::string>& parts, FindData& found,
                                 std::weak_ptr<const void> session, size_t* unsafeNames) {
    UniqueFd folder = OpenFolder(parts);
    if (!folder.valid()) return SearchHandle();
    std::vector<FindData> entries = ListTreeFolder(
        {folder.get(), m_device, parts.empty(), TreeFolderKey(parts), m_label}, unsafeNames);
    SearchHandle search(new TreeSearch(std::move(folder), std::move(entries), std::move(session)));
    if (!search->Next(found)) return SearchHandle();
    return search;
}

Result<CopyReport, FileError> MountedTree::Copy(const TreeSearch& search, const FindData& entry,
                                                const std::string& destination, bool failIfExists,
                                                CopyBatch* batch) {
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) return FileError::NotFound;
    struct stat st {};
    auto file = ZLV_TRY(OpenEntry(search.folder(), entry, m_device, st));
    const auto size = static_cast<uint64_t>(st.st_size);
    m_buffer.resize(static_cast<size_t>(std::clamp<uint64_t>(size, 1, platform::kMaxPiece)));
    const fat::CopyStamps stamps{st.st_mtime, (st.st_mode & S_IWUSR) == 0, size};
    return fat::CopyToHost(destination, failIfExists, batch, stamps, [&](fat::HostCopy& copy) {
        return WriteWhole(file.get(), size, copy, m_buffer);
    });
}

Result<void, FileError> MountedTree::Delete(const TreeSearch& search, const FindData& entry) {
    struct stat st {};
    if (fstatat(search.folder(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return FileError::NotFound;
    }
    const FindData now = TreeEntryOf(entry.name.c_str(), st);
    if (!S_ISREG(st.st_mode) || st.st_dev != m_device || now.size != entry.size ||
        now.lastWriteTime != entry.lastWriteTime) {
        return FileError::NotFound;
    }
    // As on the card itself, a read-only file is kept (its folder would let it go).
    if (now.attributes & FILE_ATTRIBUTE_READONLY) return FileError::ReadOnly;
    if (unlinkat(search.folder(), entry.name.c_str(), 0) != 0) {
        return errno == ENOENT ? FileError::NotFound : TreeFault(errno);
    }
    return {};
}

Result<void, FileError> MountedTree::Sync() {
    if (syncfs(m_root.get()) != 0) return TreeFault(errno);
    return {};
}

}  // namespace platform
