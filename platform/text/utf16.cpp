/*
 * Converts between UTF-16 and UTF-8 one code point at a time, joining and splitting surrogate
 * pairs on the way. Bad input is treated differently by direction: a lone surrogate is replaced
 * and the text goes on, while one bad UTF-8 sequence fails the whole conversion. Only the
 * conversion from UTF-16 stops at a NUL; the other carries it over like any character.
 */
#include "platform/text/utf16.h"

#include <cstdint>

namespace platform {
namespace {

// Uses the shortest form, with six bits in each continuation byte: 0x20AC becomes E2 82 AC.
// Surrogates and values above 0x10FFFF are not checked here, so callers must keep them out.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHigh(uint32_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLow(uint32_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// The code point starting at text[i] and its length; none for a malformed,
// overlong or surrogate sequence.
std::optional<std::pair<uint32_t, size_t>> DecodeUtf8(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; a stray continuation byte, or 0xF8 and above,
    // gives 0.
    const size_t len = b < 0x80         ? 1
                       : (b >> 5) == 6  ? 2
                       : (b >> 4) == 14 ? 3
                       : (b >> 3) == 30 ? 4
                                        : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    // The mask leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c >> 6) != 2) return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    // The least code point that needs each length: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || IsHigh(cp) || IsLow(cp)) return std::nullopt;
    return std::pair(cp, len);
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char16_t u = units[i];
        if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, (IsHigh(u) || IsLow(u)) ? 0xFFFD : u);
        }
    }
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        auto decoded = DecodeUtf8(utf8, i);
        if (!decoded) return std::nullopt;
        const uint32_t cp = decoded->first;
        if (cp >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: its upper ten bits give D83D, its lower ten DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += decoded->second;
    }
    return out;
}

}  // namespace platform
