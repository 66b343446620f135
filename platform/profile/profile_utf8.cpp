#include "platform/profile/profile_utf8.h"

#include <cstring>

namespace platform {
namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// How many bytes the lead byte announces (0xF8 and above are taken as four).
std::size_t AnnouncedLength(unsigned char lead) {
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// As Utf8CharLength, but never past the end of the view.
std::size_t CharLengthIn(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (!IsUtf8LeadByte(lead)) return 1;
    const std::size_t announced = AnnouncedLength(lead);
    std::size_t n = 1;
    while (n < announced && at + n < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[at + n]))) {
        ++n;
    }
    return n;
}

}  // namespace

bool IsUtf8LeadByte(unsigned char b) {
    return b >= 0xC0;
}

std::size_t Utf8CharLength(const char* p) {
    // No character is longer than four bytes, so the view needs no more.
    const std::string_view head(p, strnlen(p, 4));
    return head.empty() ? 0 : CharLengthIn(head, 0);
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = CharLengthIn(text, at);
        if (at + n > limit) break;
        at += n;
    }
    return at;
}

}  // namespace platform
