#include "platform/session/socketlisten.h"

#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace platform {
namespace {

// __SO_ACCEPTCON in the flags column of /proc/net/unix: the socket listens.
constexpr unsigned long kAcceptsConnections = 0x10000;

// Nothing when the kernel's table of unix sockets cannot be read.
std::optional<bool> ListedAsListening(const std::string& path) {
    std::ifstream table("/proc/net/unix");
    if (!table) return std::nullopt;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // Num RefCount Protocol Flags Type St Inode Path
        std::istringstream in(line);
        std::string num, refs, protocol, type, state, inode, bound;
        unsigned long flags = 0;
        in >> num >> refs >> protocol >> std::hex >> flags >> type >> state >> inode;
        std::getline(in >> std::ws, bound);
        if (bound == path && (flags & kAcceptsConnections) != 0) return true;
    }
    return false;
}

}  // namespace

bool UnixSocketListens(const std::string& path) {
    // Reading the table disturbs no daemon and needs no right to connect.
    if (const std::optional<bool> listed = ListedAsListening(path)) return *listed;
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace platform
