#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The private-profile functions in our own code, with Windows' rules: section
// and key names compared without regard to ASCII case, the default when the
// file, section or key is missing, the value cut to size - 1 characters.
// Returns the number of characters copied (without the terminator).
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* path);

// Replaces the key's value where it stands, appends a new key at the end of its
// section and a new section at the end of the file; every other line is kept.
// The file is replaced atomically. Returns 1 on success, 0 on failure.
int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                               const char* path);

}  // namespace platform
