#pragma once

#include <string>

#include "platform/sys/uniquefd.h"

namespace platform {

// One running program per folder: an exclusive flock on a file of our own
// beside the settings file, held for as long as the object lives. The kernel
// lets go of it when the process ends, however it ends.
class InstanceLock {
  public:
    static constexpr const char* kFileName = "ZVL12.lock";

    // Takes the lock in `directory`. Taken is false only when another process
    // holds it; a folder where the file cannot be made locks nothing.
    explicit InstanceLock(const std::string& directory);

    bool taken() const { return m_taken; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
    UniqueFd m_fd;
    bool m_taken = true;
};

}  // namespace platform
