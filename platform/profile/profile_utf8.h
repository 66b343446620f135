#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// True for a byte that starts a multi-byte UTF-8 character.
bool IsUtf8LeadByte(unsigned char b);

// Bytes of the character at p: a lead byte with the continuation bytes that
// belong to it, else one byte; 0 at the terminating zero.
std::size_t Utf8CharLength(const char* p);

// The longest start of text of at most limit bytes that ends on a character boundary.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit);

}  // namespace platform
