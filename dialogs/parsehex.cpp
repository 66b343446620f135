#include "dialogs/parsehex.h"

namespace {

uint32_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    return 0;
}

}  // namespace

uint32_t ParseHex(const std::string& text) {
    uint32_t r = 0;
    for (char c : text) {
        if (c == '\0') break;
        r = (r << 4) | DigitValue(c);
    }
    return r;
}

uint32_t SerialFromFields(const std::string& upper, const std::string& lower) {
    return (ParseHex(upper) << 16) | ParseHex(lower);
}
