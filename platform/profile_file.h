#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class ProfileFileStatus {
    Ok,        // read; content and mode are set
    Missing,   // no file of that name (a first save creates it)
    Unusable,  // cannot be read, or is no regular file: nothing may replace it
};

ProfileFileStatus ReadProfileFile(const std::string& path, std::string& content, unsigned& mode);

// Writes content to a new file beside path, syncs it and renames it over path,
// so a failure at any point leaves the old file whole. existingMode: the old
// file's permission bits, or -1 for a new file (then the umask decides).
bool ReplaceProfileFile(const std::string& path, std::string_view content, int existingMode);

}  // namespace platform
