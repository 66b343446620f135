#include "platform/profile/profile_document.h"

#include <algorithm>

#include "platform/profile/profile_lines.h"

namespace platform {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A line ending that outlives the text it was read from.
std::string_view StableEol(std::string_view eol) {
    if (eol == "\r\n") return "\r\n";
    if (eol == "\r") return "\r";
    if (eol == "\n") return "\n";
    return {};
}

}  // namespace

ProfileDocument::ProfileDocument(std::string_view content) : m_sections(1) {
    if (content.starts_with(kBom)) {
        m_bom = true;
        content.remove_prefix(kBom.size());
    }
    const std::vector<ProfileLine> lines = SplitProfileLines(content);
    const auto ended = std::find_if(lines.begin(), lines.end(),
                                    [](const ProfileLine& line) { return !line.eol.empty(); });
    if (ended != lines.end()) m_eol = StableEol(ended->eol);
    for (const ProfileLine& line : lines) Add(line.text, StableEol(line.eol));
}

void ProfileDocument::Add(std::string_view text, std::string_view eol) {
    const ParsedProfileLine parsed = ParseProfileLine(text);
    if (parsed.kind == ProfileLineKind::Section) {
        m_sectionIndex.emplace(FoldedProfileName(parsed.name), m_sections.size());
        m_sections.emplace_back();
    }
    Section& section = m_sections.back();
    const std::size_t at = section.lines.size();
    section.lines.push_back({std::string(text), eol});
    // Keys before the first header belong to no section.
    if (parsed.kind == ProfileLineKind::Key && m_sections.size() > 1) {
        section.keys.emplace(FoldedProfileName(parsed.name), at);
    }
    if (!IsBlankProfileLine(text)) section.filledEnd = at + 1;
}

std::optional<std::size_t> ProfileDocument::IndexOf(std::string_view section) const {
    const auto found = m_sectionIndex.find(FoldedProfileName(section));
    if (found == m_sectionIndex.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string_view> ProfileDocument::Value(std::string_view section,
                                                       std::string_view key) const {
    const std::optional<std::size_t> at = IndexOf(section);
    if (!at) return std::nullopt;
    const Section& found = m_sections[*at];
    const auto line = found.keys.find(FoldedProfileName(key));
    if (line == found.keys.end()) return std::nullopt;
    return ParseProfileLine(found.lines[line->second].text).value;
}

void ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string written = "=" + ProfileValueAsWritten(value);
    if (const std::optional<std::size_t> at = IndexOf(section)) {
        Section& place = m_sections[*at];
        const auto line = place.keys.find(FoldedProfileName(key));
        if (line == place.keys.end()) {
            Insert(place, std::string(key) + written);
            return;
        }
        std::string& text = place.lines[line->second].text;
        text = std::string(ParseProfileLine(text).name) + written;
        return;
    }
    TerminateLastLine();
    Add("[" + std::string(section) + "]", m_eol);
    Insert(m_sections.back(), std::string(key) + written);
}

// Past the lines that are not blank, so a section's trailing blank lines stay
// between it and the next.
void ProfileDocument::Insert(Section& section, std::string text) {
    const std::size_t at = section.filledEnd;
    if (at > 0 && section.lines[at - 1].eol.empty()) section.lines[at - 1].eol = m_eol;
    section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(at),
                         {std::move(text), m_eol});
    section.filledEnd = at + 1;
    const ParsedProfileLine parsed = ParseProfileLine(section.lines[at].text);
    if (parsed.kind == ProfileLineKind::Key) {
        section.keys.emplace(FoldedProfileName(parsed.name), at);
    }
}

void ProfileDocument::TerminateLastLine() {
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        if (section->lines.empty()) continue;
        if (section->lines.back().eol.empty()) section->lines.back().eol = m_eol;
        return;
    }
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const std::optional<std::size_t> at = IndexOf(section);
    if (!at) return names;
    const Section& found = m_sections[*at];
    std::vector<std::size_t> lines;
    for (const auto& [name, line] : found.keys) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    for (std::size_t line : lines) {
        names.emplace_back(ParseProfileLine(found.lines[line].text).name);
    }
    return names;
}

std::string ProfileDocument::Text() const {
    std::string text(m_bom ? kBom : std::string_view());
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines) {
            text += line.text;
            text += line.eol;
        }
    }
    return text;
}

}  // namespace platform
