#include "platform/host/hostwriter.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

// Six letters or digits; the clock stands in where the kernel gives no random bytes.
std::string RandomSuffix(int attempt) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) ^
                         (static_cast<uint64_t>(getpid()) << 20) ^ static_cast<uint64_t>(attempt);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kChars[b % (sizeof kChars - 1)];
    return suffix;
}

// A fixed-length name, so that a destination name of any length still leaves room.
Result<UniqueFd, HostError> CreateTemporary(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = folder + "/" + kTemporaryPrefix + RandomSuffix(attempt);
        // 0666: the umask decides, as for any new file.
        UniqueFd fd(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid()) return fd;
        if (errno != EEXIST) return LastHostError();
    }
    return HostError{EEXIST};
}

// A file of the folder that has no name yet; invalid where the file system
// cannot make one (the caller then names it).
UniqueFd CreateUnnamed(const std::string& folder, const HostFolder* at) {
    if (at != nullptr) return UniqueFd(openat(at->fd(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
    return UniqueFd(open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
}

// Gives an unnamed file a name (relative to the folder `at`); EEXIST when the
// name is taken. By the descriptor alone where the kernel lets this process
// (it spares the walk of /proc), else through /proc/self/fd.
int LinkUnnamed(int fd, int at, const std::string& name, const HostFolder* folder) {
    if (folder == nullptr || folder->LinksByDescriptor()) {
        if (linkat(fd, "", at, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Refused for want of the right, the kernel says ENOENT.
        if (errno != ENOENT && errno != EPERM) return errno;
        if (folder != nullptr) folder->RefuseDescriptorLinks();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int LinkUnnamed(int fd, const std::string& name) {
    return LinkUnnamed(fd, AT_FDCWD, name, nullptr);
}

// The unnamed file under a temporary name, for the publish that a plain link
// cannot make (a name to replace, or no /proc).
Result<std::string, HostError> NameUnnamed(int fd, const std::string& folder) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = folder + "/" + kTemporaryPrefix + RandomSuffix(attempt);
        const int error = LinkUnnamed(fd, name);
        if (error == 0) return name;
        if (error != EEXIST) return HostError{error};
    }
    return HostError{EEXIST};
}

}  // namespace

HostWriter::HostWriter(std::string destination, std::string temporary, HostFile file,
                       Replace replace, std::shared_ptr<const HostFolder> folder)
    : m_destination(std::move(destination)),
      m_folder(FolderOf(m_destination)),
      m_temporary(std::move(temporary)),
      m_file(std::move(file)),
      m_at(std::move(folder)),
      m_replace(replace) {
    struct stat st {};
    if (m_at) {
        m_device = m_at->device();
    } else if (fstat(m_file.fd(), &st) == 0) {
        m_device = st.st_dev;
    }
}

HostWriter::HostWriter(HostWriter&& other) noexcept
    : m_destination(std::move(other.m_destination)),
      m_folder(std::move(other.m_folder)),
      m_temporary(std::move(other.m_temporary)),
      m_file(std::move(other.m_file)),
      m_at(std::move(other.m_at)),
      m_device(other.m_device),
      m_replace(other.m_replace),
      m_sealed(other.m_sealed),
      m_published(std::exchange(other.m_published, true)) {}

HostWriter::~HostWriter() {
    if (m_published) return;
    static_cast<void>(m_file.Close());
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
}

Result<HostWriter, HostError> HostWriter::Create(std::string destination, Replace replace,
                                                 Naming naming,
                                                 std::shared_ptr<const HostFolder> folder) {
    std::string temporary;
    // Only the destination's own folder stands in for its path.
    if (folder && !folder->Holds(destination)) folder = nullptr;
    if (naming == Naming::Unnamed) {
        UniqueFd unnamed = CreateUnnamed(FolderOf(destination), folder.get());
        if (unnamed.valid()) {
            return HostWriter(std::move(destination), std::string(), HostFile(std::move(unnamed)),
                              replace, std::move(folder));
        }
    }
    auto fd = ZLV_TRY(CreateTemporary(FolderOf(destination), temporary));
    return HostWriter(std::move(destination), std::move(temporary), HostFile(std::move(fd)),
                      replace);
}

Result<void, HostError> HostWriter::Write(const void* data, size_t count) {
    return m_file.Write(data, count);
}

Result<void, HostError> HostWriter::Seal() {
    m_sealed = true;
    if (m_temporary.empty()) return {};
    return m_file.Close();
}

Result<void, HostError> HostWriter::Publish() {
    if (m_file.IsOpen() && !m_sealed) {
        ZLV_TRY(m_file.Sync());
    }
    if (m_temporary.empty()) {
        const int error = m_at ? LinkUnnamed(m_file.fd(), m_at->fd(),
                                             HostFolder::NameOf(m_destination), m_at.get())
                               : LinkUnnamed(m_file.fd(), m_destination);
        if (error == 0) {
            m_published = true;
            auto closed = m_file.Close();
            // Its name was free a moment ago: nothing else is lost with it.
            if (!closed) unlink(m_destination.c_str());
            return closed;
        }
        auto named = ZLV_TRY(NameUnnamed(m_file.fd(), m_folder));
        m_temporary = std::move(named);
    }
    if (m_file.IsOpen()) {
        ZLV_TRY(m_file.Close());
    }
    ZLV_TRY(PublishFile(m_temporary, m_destination, m_replace));
    m_published = true;
    return {};
}

Result<void, HostError> HostWriter::SyncFolder() const {
    return SyncDirectory(m_folder);
}

}  // namespace platform
