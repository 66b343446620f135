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

    enum class State {
        Taken,
        HeldElsewhere,  // another process holds it
        Failed,         // the file could not be opened or locked: see error()
    };

    // Takes the lock in `directory`. A lock file that is a link, a folder, or
    // one we may not open is a failure, never a lock taken.
    explicit InstanceLock(const std::string& directory);

    State state() const { return m_state; }
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }

  private:
    void Take();

    std::string m_path;
    UniqueFd m_fd;
    State m_state = State::Failed;
    int m_error = 0;
};

}  // namespace platform
