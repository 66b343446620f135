#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::fat {

// A path on a drive, "E:\\DCIM\\IMG_0001.JPG": the letter and the names below the root.
struct DrivePath {
    char letter = 0;  // upper case
    std::vector<std::string> parts;
};

// Refuses a path without "X:\\", with empty names inside, or with "." or "..".
// A trailing backslash is allowed.
std::optional<DrivePath> ParseDrivePath(const std::string& text);

// A search pattern: a drive folder followed by "*" (or "*.*").
std::optional<DrivePath> ParseSearchPattern(const std::string& pattern);

}  // namespace platform::fat
