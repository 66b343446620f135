/*
 * Turns a search pattern into a drive letter and folder names by cutting off the wildcard and
 * splitting the rest at backslashes.
 */
#include "platform/files/drivepath.h"

#include "platform/drivemap.h"

namespace platform {
namespace {

// The folder at the path; a trailing backslash is allowed.
std::optional<DrivePath> ParseDrivePath(const std::string& text) {
    if (text.size() < 3 || text[1] != ':' || text[2] != '\\') return std::nullopt;
    const std::optional<char> letter = DriveMap::DriveLetter(text[0]);
    if (!letter) return std::nullopt;
    DrivePath path{*letter, {}};
    size_t start = 3;
    while (start < text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        path.parts.push_back(std::move(name));
        // After a trailing backslash, start equals the text's size and the loop ends without an
        // empty name; a doubled backslash inside the path does yield one and is refused.
        start = end + 1;
    }
    return path;
}

}  // namespace

std::optional<DrivePath> ParseSearchPattern(const std::string& pattern) {
    for (const char* wildcard : {"\\*.*", "\\*"}) {
        std::string tail(wildcard);
        if (pattern.size() > tail.size() &&
            pattern.compare(pattern.size() - tail.size(), tail.size(), tail) == 0) {
            // The + 1 keeps the backslash before the wildcard, so "E:\*" becomes "E:\", the
            // shortest text ParseDrivePath accepts.
            return ParseDrivePath(pattern.substr(0, pattern.size() - tail.size() + 1));
        }
    }
    return std::nullopt;
}

}  // namespace platform
