#pragma once

#include <string_view>

namespace platform::fat {

// A name read from a volume that may become part of a host path: not empty,
// not "." or "..", no separator, NUL or control character.
bool IsSafeName(std::string_view utf8);

// Windows' comparison of names: ASCII letters folded, everything else exact.
bool SameName(std::string_view a, std::string_view b);

}  // namespace platform::fat
