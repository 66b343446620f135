#pragma once

#include <string>

namespace platform {

// True when a process listens on the unix socket bound at `path`, as udevd
// does on its control socket while it runs. A socket file left behind by a
// daemon that stopped or crashed, or any other file, has no listener.
[[nodiscard]] bool UnixSocketListens(const std::string& path);

}  // namespace platform
