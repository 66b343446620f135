/*
 * Keeps a settings file in memory so that many lookups and changes cost one read and one
 * replacement. The constructor loads the document with the file's status and mode, which later
 * decide whether writes are taken. Lookups are answered from the document, so they see accepted
 * writes at once, while the file itself changes only in Save.
 */
#include "platform/profile/profile.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/host/hostfs.h"
#include "platform/profile/profile_lines.h"
#include "platform/profile/profile_utf8.h"

namespace platform {
namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Names that could not be found again once written are refused: the lines
// written must read back as that section and that key.
bool WritableNames(std::string_view section, std::string_view key, std::string_view value) {
    // Line breaks go first, since the names are parsed below as one line each. The value has no
    // other check.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    const std::string header = "[" + std::string(section) + "]";
    const ParsedProfileLine asSection = ParseProfileLine(header);
    // The parsed names point into the lines, so both lines outlive the comparison.
    const std::string keyLine = std::string(key) + "=";
    const ParsedProfileLine asKey = ParseProfileLine(keyLine);
    // Asking the parser itself keeps this check in step with how lines are read: a name that it
    // would cut, trim or take for another kind of line comes back different and is refused.
    return asSection.kind == ProfileLineKind::Section && asSection.name == section &&
           asKey.kind == ProfileLineKind::Key && asKey.name == key;
}

ProfileDocument ReadDocument(const std::string& path, ProfileFileStatus& status, unsigned& mode) {
    std::string content;
    status = ReadProfileFile(path, content, mode);
    // Any status but Ok gives an empty document, so lookups fall back to their defaults.
    return ProfileDocument(status == ProfileFileStatus::Ok ? content : std::string());
}

}  // namespace

// ReadDocument fills m_status and m_mode while m_document is being initialised. This needs both
// declared before m_document in the class; declared after it, their default initialisers would
// overwrite what was read.
ProfileSession::ProfileSession(std::string path)
    : m_path(std::move(path)), m_document(ReadDocument(m_path, m_status, m_mode)) {}

uint32_t ProfileSession::GetPrivateProfileStringA(const char* section, const char* key,
                                                  const char* defaultValue, char* buffer,
                                                  uint32_t size) const {
    if (buffer == nullptr || size == 0) return 0;
    std::string_view value = defaultValue != nullptr ? defaultValue : "";
    if (section != nullptr && key != nullptr) {
        if (auto found = m_document.Value(section, key)) value = *found;
    }
    const std::size_t n = Utf8PrefixLength(value, size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

int ProfileSession::WritePrivateProfileStringA(const char* section, const char* key,
                                               const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) return 0;
    if (!WritableNames(section, key, value)) return 0;
    // Refused here and not in Save, so the caller learns of it for each write and m_changed stays
    // as it was.
    if (m_status == ProfileFileStatus::Unusable || tooLarge()) return 0;
    // A read-only settings file stays as it is, also for root.
    if (m_status == ProfileFileStatus::Ok && (m_mode & kWriteBits) == 0) return 0;
    m_document.Set(section, key, value);
    // Set even when the new value equals the old one, so Save then still replaces the file.
    m_changed = true;
    return 1;
}

std::vector<std::string> ProfileSession::KeyNames(const char* section) const {
    return section != nullptr ? m_document.KeyNames(section) : std::vector<std::string>{};
}

Result<void, HostError> ProfileSession::Save() {
    if (!m_changed) return {};
    const int existingMode = m_status == ProfileFileStatus::Ok ? static_cast<int>(m_mode) : -1;
    // A failure returns from here with m_changed still set, so a later Save tries again with the
    // same document.
    ZLV_TRY(ReplaceProfileFile(m_path, m_document.Text(), existingMode));
    m_changed = false;
    return {};
}

}  // namespace platform
