#include "platform/profile_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hostfs.h"
#include "platform/uniquefd.h"

namespace platform {
namespace {

// The temporary file is removed unless it became the settings file.
class TempBeside {
  public:
    explicit TempBeside(const std::string& path) {
        for (int attempt = 0; attempt < 100 && !m_fd.valid(); ++attempt) {
            m_name = path + ".~" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            m_fd = UniqueFd(open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!m_fd.valid() && errno != EEXIST) break;
        }
    }
    ~TempBeside() {
        if (!m_renamed && m_fd.valid()) unlink(m_name.c_str());
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    int fd() const { return m_fd.get(); }
    bool valid() const { return m_fd.valid(); }
    bool RenameTo(const std::string& path) {
        m_renamed = rename(m_name.c_str(), path.c_str()) == 0;
        return m_renamed;
    }

  private:
    std::string m_name;
    UniqueFd m_fd;
    bool m_renamed = false;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadAll(int fd, std::string& content) {
    char chunk[8192];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        content.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ProfileFileStatus ReadProfileFile(const std::string& path, std::string& content, unsigned& mode) {
    content.clear();
    // O_NONBLOCK: a FIFO of that name must not hang the program.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return errno == ENOENT ? ProfileFileStatus::Missing : ProfileFileStatus::Unusable;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ProfileFileStatus::Unusable;
    mode = st.st_mode & 07777;
    return ReadAll(fd.get(), content) ? ProfileFileStatus::Ok : ProfileFileStatus::Unusable;
}

bool ReplaceProfileFile(const std::string& path, std::string_view content, int existingMode) {
    TempBeside temp(path);
    if (!temp.valid()) return false;
    if (existingMode >= 0 && fchmod(temp.fd(), static_cast<mode_t>(existingMode)) != 0) {
        return false;
    }
    if (!WriteAll(temp.fd(), content) || fsync(temp.fd()) != 0) return false;
    if (!temp.RenameTo(path)) return false;
    SyncDirectory(FolderOf(path));
    return true;
}

}  // namespace platform
