#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// A running program's door: a socket beside its lock that a second start in
// the same folder knocks on, so that the first one's window comes forward
// instead of a second program. Opened by the holder of the lock only, and only
// with a window to bring forward; the socket goes with the object.
class InstanceDoor {
  public:
    static constexpr const char* kFileName = "ZVL12.door";

    [[nodiscard]] static Result<std::unique_ptr<InstanceDoor>, HostError> Open(
        const std::string& directory);
    ~InstanceDoor();
    InstanceDoor(const InstanceDoor&) = delete;
    InstanceDoor& operator=(const InstanceDoor&) = delete;

    // Readable while a knock waits.
    int readFd() const { return m_socket.get(); }
    // Takes every knock that waits; true when there was one.
    bool TakeKnocks();

    // Knocks on the door of the program in `directory`; false when there is
    // none that listens.
    static bool Knock(const std::string& directory);

  private:
    InstanceDoor(UniqueFd folder, UniqueFd socket);

    UniqueFd m_folder;
    UniqueFd m_socket;
};

}  // namespace platform
