#pragma once

#include <string>

namespace platform {

// The folder the program works in: settings, drive map and backups lie there.

// $XDG_DATA_HOME/zelvan, or ~/.local/share/zelvan when XDG_DATA_HOME is unset,
// empty or relative; empty when there is no home folder either.
std::string UserDataFolder();

// Where the backups go by default in the data folder, a folder the user sees:
// "Zelvan" in the pictures folder of $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs), else ~/Zelvan; empty when there is no home folder.
std::string VisibleBackupRoot();

// Makes `path` (and its missing parents) and enters it. 0 on success, else the
// errno value of the step that failed.
[[nodiscard]] int EnterWorkFolder(const std::string& path);

// 0 when files can be made in the current folder, else the errno value
// (EACCES, EROFS, ...) that says why not.
[[nodiscard]] int CheckWorkFolder();

}  // namespace platform
