/*
 * Makes one host file in one of three ways, told by which member is set: a writer on the host,
 * data held in memory, or a stream whose pieces a helper thread writes. Pieces go in through
 * Write, Seal takes the stamps, and Publish gives the name, with Make between the last two when
 * the name must wait for a sync. A deferred copy gains a writer when it is made and from then on
 * behaves like one begun on the host. The functions at the end read a finished file back and hash
 * it.
 */
#include "platform/copy/hostcopy.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/blocksource.h"
#include "platform/host/hostfs.h"
#include "platform/sys/uniquefd.h"

namespace platform::fat {
namespace {

// The destination as lstat and stat see it, by path or in its open folder.
int StatDestination(const std::string& destination, const HostFolder* folder, bool follow,
                    struct stat& st) {
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (folder == nullptr) return fstatat(AT_FDCWD, destination.c_str(), &st, flags);
    return fstatat(folder->fd(), HostFolder::NameOf(destination).c_str(), &st, flags);
}

Result<void, FileError> CheckDestination(const std::string& destination, bool failIfExists,
                                         const HostFolder* folder) {
    struct stat st {};
    if (StatDestination(destination, folder, false, st) != 0) {
        // Only a missing name counts as free; another lookup error is not taken for one.
        return errno == ENOENT ? Result<void, FileError>() : FileError::HostIo;
    }
    // Tested before the kind of file, so a folder or a dangling link is reported as Exists too.
    if (failIfExists) return FileError::Exists;
    if (S_ISDIR(st.st_mode)) return FileError::HostIo;
    // What a link names decides, as for any read-only file.
    if (S_ISLNK(st.st_mode) && StatDestination(destination, folder, true, st) != 0) return {};
    // For a link, the second stat has refilled st, so this mode is that of the file it names.
    if ((st.st_mode & kWriteBits) == 0) return FileError::ReadOnly;
    return {};
}

// What a refused publish means for the copy.
FileError FileErrorOf(HostError error, bool failIfExists) {
    // EEXIST has two meanings here: with failIfExists the name is taken, otherwise what stands
    // there may not be replaced.
    if (error.code == EEXIST) return failIfExists ? FileError::Exists : FileError::ReadOnly;
    return FileError::HostIo;
}

}  // namespace

// What MakeDeferred needs to run Begin, the write and Seal later, perhaps on another thread; Write
// fills data, and Seal the stamps and startWriteback.
struct HostCopy::Later {
    std::string destination;
    bool failIfExists = false;
    HostWriter::Naming naming = HostWriter::Naming::Temporary;
    std::shared_ptr<const HostFolder> folder;
    std::vector<uint8_t> data;
    int64_t lastWriteTime = 0;
    bool readOnly = false;
    bool startWriteback = false;
    Check check = Check::AtPublish;
};

HostCopy::HostCopy(HostWriter writer) : m_writer(std::move(writer)) {}

HostCopy::HostCopy(std::unique_ptr<Later> later) : m_later(std::move(later)) {}

HostCopy::HostCopy(std::unique_ptr<CopyHelpers::Stream> stream) : m_stream(std::move(stream)) {}

HostCopy::~HostCopy() = default;

std::unique_ptr<HostCopy> HostCopy::Streamed(std::unique_ptr<CopyHelpers::Stream> stream) {
    return std::unique_ptr<HostCopy>(new HostCopy(std::move(stream)));
}

std::unique_ptr<HostCopy> HostCopy::Deferred(std::string destination, bool failIfExists,
                                             HostWriter::Naming naming,
                                             std::shared_ptr<const HostFolder> folder,
                                             Check check) {
    auto later = std::make_unique<Later>();
    later->check = check;
    later->destination = std::move(destination);
    later->failIfExists = failIfExists;
    later->naming = naming;
    later->folder = std::move(folder);
    return std::unique_ptr<HostCopy>(new HostCopy(std::move(later)));
}

Result<std::unique_ptr<HostCopy>, FileError> HostCopy::Begin(
    const std::string& destination, bool failIfExists, HostWriter::Naming naming,
    std::shared_ptr<const HostFolder> folder, Check check) {
    // A folder that does not hold the destination is let go, and the full path is used instead.
    if (folder && !folder->Holds(destination)) folder = nullptr;
    if (check == Check::AtBegin) {
        ZLV_TRY(CheckDestination(destination, failIfExists, folder.get()));
    }
    auto writer =
        HostWriter::Create(destination, failIfExists ? Replace::Nothing : Replace::WritableFile,
                           naming, std::move(folder));
    if (!writer) return FileError::HostIo;
    return std::unique_ptr<HostCopy>(new HostCopy(std::move(*writer)));
}

bool HostCopy::Write(const uint8_t* data, size_t len) {
    // Asked before anything else, so a refused piece is neither hashed nor kept.
    if (m_stop.Asked(len)) return false;
    // Hashed before the ways part, so the digest does not depend on who writes the piece or when.
    if (m_digest) m_digest->Update(data, len);
    if (m_later) {
        m_later->data.insert(m_later->data.end(), data, data + len);
        return true;
    }
    if (m_stream) return m_stream->Put(data, len);
    return m_writer->Write(data, len).ok();
}

bool HostCopy::Append(const uint8_t* data, size_t len) {
    return m_writer->Write(data, len).ok();
}

Result<void, FileError> HostCopy::Stamp(int64_t lastWriteTime, bool readOnly) {
    HostFile& file = m_writer->file();
    if (!file.SetLastWriteTime(lastWriteTime)) return FileError::HostIo;
    if (readOnly && !file.MakeReadOnly()) return FileError::HostIo;
    return {};
}

// Stamp uses the writer directly, so the copy must have one: not a deferred copy still in memory,
// nor a streamed one. If the folder's sync fails, HostIo is returned with the name already in
// place.
Result<void, FileError> HostCopy::Commit(int64_t lastWriteTime, bool readOnly) {
    ZLV_TRY(Stamp(lastWriteTime, readOnly));
    ZLV_TRY(Publish());
    if (!m_writer->SyncFolder()) return FileError::HostIo;
    return {};
}

Result<void, FileError> HostCopy::Seal(int64_t lastWriteTime, bool readOnly, bool startWriteback) {
    if (m_later) {
        m_later->lastWriteTime = lastWriteTime;
        m_later->readOnly = readOnly;
        m_later->startWriteback = startWriteback;
        return {};
    }
    if (m_stream) {
        // startWriteback is not passed on, as the helper starts the writeback of a streamed copy
        // in any case.
        m_stream->Stamp(lastWriteTime, readOnly);
        return {};
    }
    ZLV_TRY(Stamp(lastWriteTime, readOnly));
    if (startWriteback) m_writer->file().StartWriteback();
    if (!m_writer->Seal()) return FileError::HostIo;
    return {};
}

Result<void, FileError> HostCopy::MakeDeferred() {
    // Taken out of the member first: with m_later still set, the Seal below would only record the
    // stamps again instead of sealing the file.
    const std::unique_ptr<Later> later = std::move(m_later);
    auto begun = ZLV_TRY(
        Begin(later->destination, later->failIfExists, later->naming, later->folder, later->check));
    m_writer.emplace(std::move(*begun->m_writer));
    // Goes straight to the writer, since Write has already hashed these bytes; an empty copy skips
    // this and becomes an empty file.
    if (!later->data.empty() && !m_writer->Write(later->data.data(), later->data.size())) {
        return FileError::HostIo;
    }
    return Seal(later->lastWriteTime, later->readOnly, later->startWriteback);
}

// Until a helper has kept a streamed copy this returns the reading side, which has no writer, so
// folder() and device() must wait until then.
const HostCopy& HostCopy::Made() const {
    if (m_stream && m_stream->Kept() != nullptr) return *m_stream->Kept();
    return *this;
}

bool HostCopy::lost() const {
    // Kept is also null while the helper is still writing, so the answer counts only once the
    // copy's outcome has come.
    if (m_stream) return m_stream->closed() && m_stream->Kept() == nullptr;
    return !m_later && !m_writer;
}

Result<void, FileError> HostCopy::Make() {
    if (m_stream) {
        // Success here means only that the helper was told; whether the copy was made comes with
        // its outcome.
        m_stream->CloseToKeep();
        return {};
    }
    if (!m_later) return {};
    auto made = MakeDeferred();
    // Its writer goes with its file: nothing half made is left to name.
    if (!made) m_writer.reset();
    return made;
}

Result<void, FileError> HostCopy::Publish() {
    if (m_stream && m_stream->closed()) {
        // Made and kept by the helper: named here, once its batch is synced.
        HostCopy* made = m_stream->Kept();
        return made != nullptr ? made->Publish() : Result<void, FileError>(FileError::HostIo);
    }
    if (m_stream) {
        m_stream->Close();
        return {};
    }
    // After a successful Make m_later is empty, so only the naming is left.
    if (m_later) ZLV_TRY(MakeDeferred());
    if (!m_writer) return FileError::HostIo;
    auto published = m_writer->Publish();
    // The writer still knows whether it may replace a file, though a deferred copy's failIfExists
    // went with its Later.
    if (!published) return FileErrorOf(published.error(), m_writer->replace() == Replace::Nothing);
    return {};
}

// Sync the file first: the advice drops clean pages only, and its result is not checked.
UniqueFd OpenFromDevice(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return fd;
    // The pages are clean after a sync; dropping them makes this a read from the disk.
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    return fd;
}

void ReadAheadFrom(int fd, uint64_t offset) {
    posix_fadvise(fd, static_cast<off_t>(offset), 0, POSIX_FADV_WILLNEED);
}

Result<FileDigest, FileError> DigestHostFile(int fd, const uint8_t* head, size_t headBytes,
                                             StopPacer* stop) {
    StreamDigest hash;
    FileDigest digest;
    if (headBytes != 0) {
        hash.Update(head, headBytes);
        digest.bytes = headBytes;
    }
    // Left unfilled: zeroing a piece for every small file read back costs more than the read.
    constexpr size_t kBuffer = kMaxPiece;
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBuffer);
    for (;;) {
        if (stop != nullptr && stop->Asked(kBuffer)) return FileError::Stopped;
        // Reads at the count so far, whatever the descriptor's own position: with a head of 4096
        // bytes the first read starts at 4096. A short read just moves the next offset, and an
        // interrupted one is repeated at the same place.
        const ssize_t n = pread(fd, buffer.get(), kBuffer, static_cast<off_t>(digest.bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileError::HostIo;
        if (n == 0) break;
        hash.Update(buffer.get(), static_cast<size_t>(n));
        digest.bytes += static_cast<uint64_t>(n);
    }
    digest.digest = hash.Final();
    return digest;
}

}  // namespace platform::fat
