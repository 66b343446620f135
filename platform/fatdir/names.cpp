/*
 * Checks names read from a volume and compares them.
 */
#include "platform/fatdir/names.h"

#include "platform/text/asciifold.h"

namespace platform::fat {

bool IsSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
        // control-character test.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    return SameFoldedAscii(a, b);
}

}  // namespace platform::fat
