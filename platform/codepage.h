#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Text on a medium is code page 932; everything else here is UTF-8.
// A byte sequence that is not valid code page 932 becomes U+FFFD per bad byte,
// so a damaged name still shows and never stops a listing.
std::string Cp932ToUtf8(std::string_view cp932);

// Empty when the text is not valid UTF-8 or holds a character code page 932 lacks.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

}  // namespace platform
