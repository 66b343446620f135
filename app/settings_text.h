#pragma once

#include <cstdint>
#include <string>

// A settings value as a number: white space skipped, one sign, then decimal
// digits, wrapping in 32 bits, so a serial's unsigned form reads as its signed form.
int32_t SettingsNumber(const char* text);

// "%d" of a 32-bit value.
std::string SettingsNumberText(int32_t value);

// True when the last character is the single-byte separator '/'.
bool EndsWithSeparator(const std::string& path);

// The backup root as loaded: one trailing separator removed ("/" becomes empty).
std::string WithoutTrailingSeparator(const std::string& path);

// The root, or the default one with a notice when it is empty: an empty root
// would put the backups below the file system's root.
std::string RootOrDefault(std::string root, const std::string& defaultRoot);

// The first line of the notice for one of our files that is too large to read.
std::string TooLargeNotice(const std::string& path);
