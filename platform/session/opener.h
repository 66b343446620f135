#pragma once

#include <string>

namespace platform {

// Opens a folder in the user's file manager (xdg-open), without waiting for
// it. The path is one argument of its own: no shell sees it. False when the
// opener could not be started.
bool OpenInFileManager(const std::string& folder);

}  // namespace platform
