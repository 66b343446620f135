#pragma once

#include <cstdint>
#include <string>

// Lenient hexadecimal: every byte shifts the value by one digit, a byte that is
// no digit counts as 0, and of more than eight digits the last eight remain.
uint32_t ParseHex(const std::string& text);

// The serial of the upper and lower new-serial fields; the lower field's bits
// above 16 are OR-ed into the upper half.
uint32_t SerialFromFields(const std::string& upper, const std::string& lower);
