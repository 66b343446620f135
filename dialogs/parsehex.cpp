#include "dialogs/parsehex.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text/codepage.h"

namespace {

uint32_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    return 0;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// How many bytes the character takes in code page 932, the field's encoding
// on the system the rule was made for; one that has no form there would be
// written as a single '?'.
std::size_t Cp932Bytes(std::string_view character) {
    const std::optional<std::string> cp932 = platform::Utf8ToCp932(character);
    return cp932 && !cp932->empty() ? cp932->size() : 1;
}

}  // namespace

uint32_t ParseHex(const std::string& text) {
    uint32_t r = 0;
    for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            r = (r << 4) | DigitValue(text[at++]);
            continue;
        }
        const std::size_t length = std::min(SequenceLength(lead), text.size() - at);
        // Every byte of a multi-byte character is one digit of value 0.
        for (std::size_t k = Cp932Bytes(std::string_view(text).substr(at, length)); k > 0; --k) {
            r <<= 4;
        }
        at += length;
    }
    return r;
}

uint32_t SerialFromFields(const std::string& upper, const std::string& lower) {
    return (ParseHex(upper) << 16) | ParseHex(lower);
}
