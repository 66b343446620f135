#include "platform/profile/profile_lines.h"

namespace platform {
namespace {

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

bool IsQuoted(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The line ending that starts at `at`: CRLF, CR or LF.
std::size_t EolSize(std::string_view content, std::size_t at) {
    if (content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n') return 2;
    return 1;
}

}  // namespace

std::vector<ProfileLine> SplitProfileLines(std::string_view content) {
    std::vector<ProfileLine> lines;
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t end = content.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back({content.substr(at), {}});
            break;
        }
        const std::size_t eolSize = EolSize(content, end);
        lines.push_back({content.substr(at, end - at), content.substr(end, eolSize)});
        at = end + eolSize;
    }
    return lines;
}

ParsedProfileLine ParseProfileLine(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() == ';') return {};
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return {};
        return {ProfileLineKind::Section, Trim(text.substr(1, close - 1)), {}};
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string_view name = Trim(text.substr(0, eq));
    if (name.empty()) return {};
    std::string_view value = Trim(text.substr(eq + 1));
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    return {ProfileLineKind::Key, name, value};
}

bool IsBlankProfileLine(std::string_view text) {
    return Trim(text).empty();
}

std::string FoldedProfileName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

std::string ProfileValueAsWritten(std::string_view value) {
    const bool needsQuotes = !value.empty() && (IsBlankChar(value.front()) ||
                                                IsBlankChar(value.back()) || IsQuoted(value));
    std::string text(value);
    return needsQuotes ? "\"" + text + "\"" : text;
}

}  // namespace platform
