#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// A folder on a drive, "E:\\DCIM\\": the letter and the names below the root.
struct DrivePath {
    char letter = 0;  // upper case
    std::vector<std::string> parts;
};

// A search pattern: a drive folder followed by "*" (or "*.*"). Refuses a
// folder without "X:\\", with empty names inside, or with "." or "..".
std::optional<DrivePath> ParseSearchPattern(const std::string& pattern);

}  // namespace platform
