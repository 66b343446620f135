/*
 * Reads and writes single values of a settings file, going to the file anew on each call and
 * keeping nothing in between. A read looks the key up among the file's lines and copies its value,
 * or the default, into the caller's buffer. A write checks the names and the file's state, builds
 * the whole new content in memory and then replaces the file.
 */
#include "platform/profile.h"

#include <cstring>
#include <string_view>

#include "platform/profile_file.h"
#include "platform/profile_lines.h"
#include "platform/profile_utf8.h"

namespace platform {
namespace {

constexpr unsigned kWriteBits = 0222;

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Names that could not be found again once written are refused.
bool WritableNames(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    // The order matters: an empty or blank key stops at the find_first_not_of test, so key.front()
    // is reached only when there is a character to read.
    return section.find(']') == section.npos && key.find('=') == key.npos &&
           key.find_first_not_of(" \t") != key.npos && key.front() != '[' && key.front() != ';';
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    std::string_view value = defaultValue != nullptr ? defaultValue : "";
    // Declared outside the block because value may view text held by content or lines until the
    // memcpy below.
    std::string content;
    unsigned mode = 0;
    std::vector<ProfileLine> lines;
    if (section != nullptr && key != nullptr && path != nullptr &&
        ReadProfileFile(path, content, mode) == ProfileFileStatus::Ok) {
        lines = SplitProfileLines(content);
        const ProfileKeyPlace place = FindProfileKey(lines, section, key);
        if (place.keyFound) value = place.key.value;
    }
    // One byte is kept for the terminator: size 6 takes at most 5 bytes, and size 1 gives an empty
    // string and returns 0.
    const std::size_t n = Utf8PrefixLength(value, size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                               const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return 0;
    if (!WritableNames(section, key, value)) return 0;
    std::string content;
    unsigned mode = 0;
    const ProfileFileStatus status = ReadProfileFile(path, content, mode);
    if (status == ProfileFileStatus::Unusable) return 0;
    // A read-only settings file stays as it is, also for root.
    if (status == ProfileFileStatus::Ok && (mode & kWriteBits) == 0) return 0;
    const std::string updated = WithProfileValue(content, section, key, value);
    // mode means something only after an Ok read; -1 says there is no existing mode.
    const int existingMode = status == ProfileFileStatus::Ok ? static_cast<int>(mode) : -1;
    return ReplaceProfileFile(path, updated, existingMode) ? 1 : 0;
}

}  // namespace platform
