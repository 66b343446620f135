#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace platform {

// What the program's own write opens of drive-map files left behind. inotify
// reports the close of such an open like any other writer's, yet it is no
// medium change; a file found just as one of these closes left it has not
// been changed by anyone since.
class OwnWrites {
  public:
    // fd, opened for writing by this program, is about to be closed.
    void Closing(int fd);
    // The file at path is unchanged since one of the program's own closes.
    bool LeftAsWritten(const std::string& path);

    static constexpr size_t kRemembered = 32;

  private:
    struct Stamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        timespec modified{};
        timespec changed{};
        bool SameFile(const Stamp& o) const { return device == o.device && inode == o.inode; }
        bool operator==(const Stamp& o) const;
    };
    static Stamp StampOf(const struct stat& st);

    std::mutex m_mutex;
    std::vector<Stamp> m_stamps;  // one per file, oldest first
};

}  // namespace platform
