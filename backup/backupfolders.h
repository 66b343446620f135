#pragma once

#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"

// Makes the backup root as the user gave it (it may be a link) and every
// level of `below` (names joined by '/'), each made and entered without
// following a link, then removes what cut-off runs of ours left in the last
// one. The reason when a level cannot be made or is not a folder of its own:
// nothing goes there.
[[nodiscard]] platform::Result<void, platform::HostError> MakeBackupFolders(
    const std::string& root, const std::string& below);
// The box's text for that: the folder and the system's reason.
std::string FolderFailureText(const std::string& folder, platform::HostError error);
