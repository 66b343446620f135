#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// A settings file's text held as lines, for the many reads and writes of one
// load or one save: a section is found by its name at once, and in it a key.
// Every line that no write touches stays as it was, byte for byte, and a
// byte-order mark at the start stays too.
class ProfileDocument {
  public:
    explicit ProfileDocument(std::string_view content = {});

    // The first section of that name counts; in it, the first key of that name.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // Replaces the key's value where it stands (with the name as the file
    // spells it and the line's own ending), else appends the key after the
    // section's last line that is not blank, else appends the section to the
    // file. New lines end as the file's first line does.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // The section's key names as the file spells them, the first of each name.
    std::vector<std::string> KeyNames(std::string_view section) const;
    std::string Text() const;

  private:
    struct Line {
        std::string text;
        std::string_view eol;
    };
    // The lines from a section's header to the next header (the lines before
    // the first header make the first, nameless one).
    struct Section {
        std::vector<Line> lines;
        std::size_t filledEnd = 0;                          // lines past the last that is not blank
        std::unordered_map<std::string, std::size_t> keys;  // folded name: its line
    };

    void Add(std::string_view text, std::string_view eol);
    std::optional<std::size_t> IndexOf(std::string_view section) const;
    void Insert(Section& section, std::string text);
    void TerminateLastLine();

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_sectionIndex;  // folded name: first of it
    std::string_view m_eol = "\n";
    bool m_bom = false;
};

}  // namespace platform
