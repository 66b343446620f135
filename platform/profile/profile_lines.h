#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a settings file and the bytes that end it.
struct ProfileLine {
    std::string_view text;  // without the line ending
    std::string_view eol;   // "\n", "\r\n", "\r", or empty on an unterminated last line
};

// CR, LF and CRLF end a line alike.
std::vector<ProfileLine> SplitProfileLines(std::string_view content);

enum class ProfileLineKind { Other, Section, Key };

struct ParsedProfileLine {
    ProfileLineKind kind = ProfileLineKind::Other;
    std::string_view name;   // spaces around it dropped
    std::string_view value;  // spaces and one enclosing pair of double quotes dropped
};

ParsedProfileLine ParseProfileLine(std::string_view text);

// Nothing but spaces and tabs.
bool IsBlankProfileLine(std::string_view text);

// Section and key names compare without regard to ASCII case: equal names
// have equal folded forms.
std::string FoldedProfileName(std::string_view name);

// A value that would lose bytes on the way back is written in quotes.
std::string ProfileValueAsWritten(std::string_view value);

}  // namespace platform
