/*
 * Folds a to z by byte range, whatever the locale, and compares strings byte by byte through that;
 * different lengths never match.
 */
#include "platform/text/asciifold.h"

namespace platform {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameFoldedAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

}  // namespace platform
