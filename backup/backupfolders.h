#pragma once

#include <string>

// Makes the backup root as the user gave it (it may be a link) and every
// level of `below` (names joined by '/'), each made and entered without
// following a link, then removes what cut-off runs of ours left in the last
// one. False when a level is not a folder of its own: nothing goes there.
bool MakeBackupFolders(const std::string& root, const std::string& below);
