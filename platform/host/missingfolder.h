#pragma once

#include <string>

namespace platform {

// Why the path is no folder, without touching anything: 0 when it is one, else
// an errno value. EEXIST: a file of that name is in the way; ENOTDIR: a file
// stands where a folder along the path should; EACCES, EROFS: the nearest
// folder above takes no new entry; ENOENT: none of these.
[[nodiscard]] int MissingFolderError(const std::string& path);

}  // namespace platform
