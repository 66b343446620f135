#include "platform/profile/profile_file.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostfs.h"
#include "platform/host/hostwriter.h"
#include "platform/sys/uniquefd.h"

namespace platform {
namespace {

// Stops at the limit, also for a file that grows while it is read.
ProfileFileStatus ReadAll(int fd, std::string& content) {
    char chunk[8192];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ProfileFileStatus::Unusable;
        if (n == 0) return ProfileFileStatus::Ok;
        content.append(chunk, static_cast<std::size_t>(n));
        if (content.size() > kProfileFileLimit) {
            content.clear();
            return ProfileFileStatus::TooLarge;
        }
    }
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
    if (static_cast<uint64_t>(st.st_size) > kProfileFileLimit) return ProfileFileStatus::TooLarge;
    mode = st.st_mode & 07777;
    return ReadAll(fd.get(), content);
}

Result<void, HostError> ReplaceProfileFile(const std::string& path, std::string_view content,
                                           int existingMode) {
    auto writer = ZLV_TRY(HostWriter::Create(FollowLinks(path)));
    if (existingMode >= 0) {
        ZLV_TRY(writer.file().SetMode(static_cast<unsigned>(existingMode)));
    }
    ZLV_TRY(writer.Write(content.data(), content.size()));
    ZLV_TRY(writer.Publish());
    // The new content is in place; only its name may wait for the writeback.
    static_cast<void>(writer.SyncFolder());
    return {};
}

}  // namespace platform
