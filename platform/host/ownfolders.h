#pragma once

#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"

namespace platform {

// The name our temporary files begin with (images, copies, the settings
// file): whatever holds it in a folder after we wrote there is a leftover of
// a run that was cut off.
inline constexpr const char* kTemporaryPrefix = ".zlvpart-";

// Makes the folder (one level) unless it is there, and true only when the
// path is then a folder of its own, not a symbolic link.
bool MakeOwnDirectory(const std::string& path);

// Makes every level of `below` (names joined by '/') under root, each made
// and entered without following a symbolic link; the root itself may be one.
// The error of the first level that cannot be made or is not a folder of its own.
[[nodiscard]] Result<void, HostError> MakeFoldersBelow(const std::string& root,
                                                       const std::string& below);

// Removes our own temporary files left in the folder: regular files not
// written to for a minute (links, folders and a temporary still being
// written stay); how many went.
int RemoveStaleTemporaries(const std::string& folder);

// Removes every temporary file of ours in the folder and in the folders below
// it, down to `depth` levels, whatever its age: for a folder whose writer is
// known to be gone. How many went.
int RemoveTemporariesBelow(const std::string& folder, int depth);

}  // namespace platform
