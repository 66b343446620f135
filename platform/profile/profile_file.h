#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/sys/hosterror.h"

namespace platform {

enum class ProfileFileStatus {
    Ok,        // read; content and mode are set
    Missing,   // no file of that name (a first save creates it)
    Unusable,  // cannot be read, or is no regular file: nothing may replace it
    TooLarge,  // beyond kProfileFileLimit: not read, and nothing may replace it
};

// Our own files hold a few kilobytes; one far larger is not ours to load whole.
constexpr std::size_t kProfileFileLimit = 1u << 20;

ProfileFileStatus ReadProfileFile(const std::string& path, std::string& content, unsigned& mode);

// Puts content in place of the file through the host writer, so a failure at
// any point leaves the old file whole. A symbolic link stays: its target is
// replaced, beside itself. existingMode: the old file's permission bits, or -1
// for a new file (then the umask decides).
[[nodiscard]] Result<void, HostError> ReplaceProfileFile(const std::string& path,
                                                         std::string_view content,
                                                         int existingMode);

}  // namespace platform
