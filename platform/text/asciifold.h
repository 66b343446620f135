#pragma once

#include <string_view>

namespace platform {

// Windows' case rule for names, labels and drive letters: only A to Z fold,
// so a byte of a multi-byte character never matches another by case.
char UpperAscii(char c);
bool SameFoldedAscii(std::string_view a, std::string_view b);

}  // namespace platform
