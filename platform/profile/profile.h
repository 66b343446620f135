#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/profile_document.h"
#include "platform/profile/profile_file.h"
#include "platform/result.h"
#include "platform/sys/hosterror.h"

namespace platform {

// A settings file held in memory for one load or one save: read once when the
// session opens, written once, atomically, by Save. Its private-profile
// functions keep Windows' rules: section and key names compared without regard
// to ASCII case, the default when the file, section or key is missing, the
// value cut to size - 1 characters; a write replaces the key's value where it
// stands, appends a new key at the end of its section and a new section at the
// end of the file, and keeps every other line. The file's content after Save
// is what the same writes made one by one would have left.
class ProfileSession {
  public:
    explicit ProfileSession(std::string path);

    // Returns the number of characters copied (without the terminator).
    uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, uint32_t size) const;
    // 1 when the write is taken (Save then writes it), 0 when refused: the
    // file cannot be replaced, or a name or value would not read back.
    int WritePrivateProfileStringA(const char* section, const char* key, const char* value);
    // The section's key names as the file spells them.
    std::vector<std::string> KeyNames(const char* section) const;

    // The file is beyond the size of a settings file: read as empty, never replaced.
    bool tooLarge() const { return m_status == ProfileFileStatus::TooLarge; }

    // Writes the file when a write was taken since it was read or saved.
    [[nodiscard]] Result<void, HostError> Save();

  private:
    std::string m_path;
    ProfileFileStatus m_status = ProfileFileStatus::Missing;
    unsigned m_mode = 0;
    ProfileDocument m_document;
    bool m_changed = false;
};

}  // namespace platform
