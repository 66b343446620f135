/*
 * Handles the 11-byte short name: 8 bytes of base and 3 of extension, padded with spaces. The
 * checksum and the dot test work on the bytes as stored, while decoding works on a copy.
 */
#include "platform/fatdir/shortname.h"

#include <cstring>

namespace platform::fat {
namespace {

bool IsCp932Lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Space-trimmed part of the name; a lead byte's partner is never lower-cased.
std::string Part(const uint8_t* p, size_t len, bool lower) {
    while (len > 0 && p[len - 1] == ' ') --len;
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = p[i];
        // The second byte may look like a capital letter: in 0x83 0x41, lower-casing 0x41 to 0x61
        // would make another character.
        if (IsCp932Lead(b) && i + 1 < len) {
            out += static_cast<char>(b);
            out += static_cast<char>(p[++i]);
            continue;
        }
        if (lower && b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
        out += static_cast<char>(b);
    }
    return out;
}

}  // namespace

RawName RawNameOf(const DirEntry& e) {
    RawName n;
    std::memcpy(n.data(), e.name, n.size());
    return n;
}

uint8_t ShortNameChecksum(const RawName& name) {
    uint8_t sum = 0;
    // Rotates the sum right by one bit, then adds the byte modulo 256: a sum of 0x01 becomes 0x80
    // before the addition.
    for (uint8_t b : name) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + b);
    return sum;
}

bool IsDotEntry(const RawName& name) {
    return std::memcmp(name.data(), ".          ", 11) == 0 ||
           std::memcmp(name.data(), "..         ", 11) == 0;
}

std::string DecodeShortName(const RawName& stored, uint8_t caseFlags, Cp932Decoder& decode) {
    RawName name = stored;
    // Done before the split, since 0xE5 is a lead byte and Part must see it as one.
    name[0] = NameFirstByte(name[0]);
    std::string base = Part(name.data(), 8, caseFlags & kCaseLowerBase);
    std::string ext = Part(name.data() + 8, 3, caseFlags & kCaseLowerExt);
    return decode(ext.empty() ? base : base + "." + ext);
}

}  // namespace platform::fat
