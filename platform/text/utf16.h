#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 code units up to the first NUL as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units);

// Empty when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

}  // namespace platform
