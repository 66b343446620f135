/*
 * Lets a second start signal a running program through a Unix datagram socket bound in their
 * common folder. Open binds the socket and the destructor removes its name; Knock, called in the
 * other process, sends it one byte, and TakeKnocks empties the queue. Both sides address the
 * socket through an open descriptor of the folder, which must stay open while the address is in
 * use.
 */
#include "platform/session/instancedoor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Through the folder's descriptor: a folder's own path may be longer than a
// socket address holds.
sockaddr_un DoorAddress(const UniqueFd& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // With descriptor 7 this gives "/proc/self/fd/7/ZVL12.door", 26 characters however deep the
    // folder lies.
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder.get(),
                  InstanceDoor::kFileName);
    return address;
}

UniqueFd OpenFolder(const std::string& directory) {
    // O_PATH needs no read permission on the folder and is enough for unlinkat and the /proc path.
    return UniqueFd(
        open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd DatagramSocket() {
    // Non-blocking, so that TakeKnocks ends on an empty queue and Knock never waits on a full one.
    return UniqueFd(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

}  // namespace

InstanceDoor::InstanceDoor(UniqueFd folder, UniqueFd socket)
    : m_folder(std::move(folder)), m_socket(std::move(socket)) {}

Result<std::unique_ptr<InstanceDoor>, HostError> InstanceDoor::Open(const std::string& directory) {
    UniqueFd folder = OpenFolder(directory);
    if (!folder.valid()) return LastHostError();
    UniqueFd door = DatagramSocket();
    if (!door.valid()) return LastHostError();
    // Left by a program that was killed; the lock says none runs now.
    unlinkat(folder.get(), kFileName, 0);
    const sockaddr_un address = DoorAddress(folder);
    // bind creates the socket file and fails with EADDRINUSE on an existing name, so the unlink
    // has to come first.
    if (bind(door.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return LastHostError();
    }
    return std::unique_ptr<InstanceDoor>(new InstanceDoor(std::move(folder), std::move(door)));
}

InstanceDoor::~InstanceDoor() {
    // Closing a socket leaves its file behind; m_folder is kept open so that the name can be
    // removed here.
    unlinkat(m_folder.get(), kFileName, 0);
}

bool InstanceDoor::TakeKnocks() {
    // The content is ignored: each datagram counts as a knock, even an empty one.
    std::array<char, 16> knock{};
    bool any = false;
    while (recv(m_socket.get(), knock.data(), knock.size(), 0) >= 0) any = true;
    return any;
}

bool InstanceDoor::Knock(const std::string& directory) {
    const UniqueFd folder = OpenFolder(directory);
    const UniqueFd knocker = DatagramSocket();
    if (!folder.valid() || !knocker.valid()) return false;
    const sockaddr_un address = DoorAddress(folder);
    constexpr char kKnock = 'R';
    return sendto(knocker.get(), &kKnock, 1, 0, reinterpret_cast<const sockaddr*>(&address),
                  sizeof address) == 1;
}

}  // namespace platform
