#include "platform/profile_lines.h"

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

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// A value that would lose bytes on the way back is written in quotes.
std::string ValueAsWritten(std::string_view value) {
    const bool needsQuotes = !value.empty() && (IsBlankChar(value.front()) ||
                                                IsBlankChar(value.back()) || IsQuoted(value));
    std::string text(value);
    return needsQuotes ? "\"" + text + "\"" : text;
}

// New lines follow the file's own line ending.
std::string_view FileEol(const std::vector<ProfileLine>& lines) {
    for (const ProfileLine& line : lines) {
        if (!line.eol.empty()) return line.eol;
    }
    return "\n";
}

std::string Spliced(std::string_view content, std::size_t from, std::size_t to,
                    std::string_view insert) {
    std::string out(content.substr(0, from));
    out += insert;
    out += content.substr(to);
    return out;
}

}  // namespace

std::vector<ProfileLine> SplitProfileLines(std::string_view content) {
    std::vector<ProfileLine> lines;
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t lf = content.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
        std::string_view whole = content.substr(at, end - at);
        std::size_t eolSize = whole.ends_with("\r\n") ? 2 : whole.ends_with('\n') ? 1 : 0;
        lines.push_back(
            {at, whole.substr(0, whole.size() - eolSize), whole.substr(whole.size() - eolSize)});
        at = end;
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

ProfileKeyPlace FindProfileKey(const std::vector<ProfileLine>& lines, std::string_view section,
                               std::string_view key) {
    ProfileKeyPlace place;
    place.line = lines.size();
    std::size_t lastFilled = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedProfileLine parsed = ParseProfileLine(lines[i].text);
        if (parsed.kind == ProfileLineKind::Section) {
            if (place.sectionFound) break;
            place.sectionFound = SameName(parsed.name, section);
            lastFilled = i;
        } else if (place.sectionFound && parsed.kind == ProfileLineKind::Key &&
                   SameName(parsed.name, key)) {
            place.keyFound = true;
            place.line = i;
            place.key = parsed;
            return place;
        } else if (!Trim(lines[i].text).empty()) {
            lastFilled = i;
        }
    }
    // A new key goes after the section's last line that is not blank.
    if (place.sectionFound) place.line = lastFilled + 1;
    return place;
}

std::string WithProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value) {
    const std::vector<ProfileLine> lines = SplitProfileLines(content);
    const ProfileKeyPlace place = FindProfileKey(lines, section, key);
    const std::string_view eol = FileEol(lines);
    const std::string written = "=" + ValueAsWritten(value);
    if (place.keyFound) {
        // The line keeps its own ending and the name as the file spells it.
        const ProfileLine& line = lines[place.line];
        return Spliced(content, line.begin, line.begin + line.text.size(),
                       std::string(place.key.name) + written);
    }
    const std::size_t at = place.line < lines.size() ? lines[place.line].begin : content.size();
    // An unterminated line before the insertion gets its ending first.
    std::string insert = at > 0 && lines[place.line - 1].eol.empty() ? std::string(eol) : "";
    if (!place.sectionFound) insert += "[" + std::string(section) + "]" + std::string(eol);
    insert += std::string(key) + written + std::string(eol);
    return Spliced(content, at, at, insert);
}

}  // namespace platform
