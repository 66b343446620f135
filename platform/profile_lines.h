#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a settings file and the bytes that end it.
struct ProfileLine {
    std::size_t begin = 0;  // offset of the line in the file
    std::string_view text;  // without the line ending
    std::string_view eol;   // "\n", "\r\n", or empty on an unterminated last line
};

std::vector<ProfileLine> SplitProfileLines(std::string_view content);

enum class ProfileLineKind { Other, Section, Key };

struct ParsedProfileLine {
    ProfileLineKind kind = ProfileLineKind::Other;
    std::string_view name;   // spaces around it dropped
    std::string_view value;  // spaces and one enclosing pair of double quotes dropped
};

ParsedProfileLine ParseProfileLine(std::string_view text);

// Where a key stands in its section, or where a new one would go.
struct ProfileKeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t line = 0;  // the key's line, else the line a new key goes before
    ParsedProfileLine key;
};

// The first section of that name counts; in it, the first key of that name.
ProfileKeyPlace FindProfileKey(const std::vector<ProfileLine>& lines, std::string_view section,
                               std::string_view key);

// The file's text with the key set to value, every other line kept as it was.
std::string WithProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value);

}  // namespace platform
