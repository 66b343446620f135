#pragma once

#include <string>

namespace platform {

// Host-side file operations (native paths with '/').
std::string CurrentDirectory();
// One level; false when it could not be made (an existing folder is false too,
// the callers do not look).
bool MakeDirectory(const std::string& path);
bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
// fsync of a folder, so that a rename inside it is on stable storage.
bool SyncDirectory(const std::string& path);

}  // namespace platform
