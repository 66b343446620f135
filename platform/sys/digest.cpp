/*
 * Computes 128-bit XXH3 digests, in one call or from a stream, and converts them to and from hex
 * text. StreamDigest builds the library's state inside its own storage; Update feeds it, and Final
 * reads it without changing it, so further updates may follow.
 */
#include "platform/sys/digest.h"

#include <cstdio>
#include <new>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace platform {
namespace {

std::optional<uint64_t> ParseHalf(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        int nibble = 0;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            nibble = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Each digit shifts in four bits: "1f" gives 1, then 16 + 15 = 31. The 16 digits
        // ParseDigest passes fill the 64 bits exactly.
        value = value << 4 | static_cast<uint64_t>(nibble);
    }
    return value;
}

Digest FromHash(XXH128_hash_t hash) {
    return {hash.high64, hash.low64};
}

}  // namespace

std::string DigestText(const Digest& digest) {
    // 32 digits and the terminating null.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high),
                  static_cast<unsigned long long>(digest.low));
    return text;
}

std::optional<Digest> ParseDigest(std::string_view text) {
    // The fixed length also keeps both substr calls in range.
    if (text.size() != 32) return std::nullopt;
    const auto high = ParseHalf(text.substr(0, 16));
    const auto low = ParseHalf(text.substr(16));
    if (!high || !low) return std::nullopt;
    return Digest{*high, *low};
}

Digest DigestOf(const uint8_t* data, size_t len) {
    return FromHash(XXH3_128bits(data, len));
}

StreamDigest::StreamDigest() {
    static_assert(sizeof(XXH3_state_t) <= kStateBytes && alignof(XXH3_state_t) <= kStateAlign);
    const auto at = reinterpret_cast<uintptr_t>(m_storage);
    // Storage 16 bytes past a multiple of 64 gets offset 48; the outer remainder turns 64 into 0
    // for aligned storage. The largest offset, 63, matches the spare bytes in m_storage.
    m_offset = static_cast<unsigned char>((kStateAlign - at % kStateAlign) % kStateAlign);
    // State() uses m_offset, so the offset must be set before the state is constructed.
    XXH3_128bits_reset(new (State()) XXH3_state_t);
}

void StreamDigest::Update(const uint8_t* data, size_t len) {
    XXH3_128bits_update(std::launder(static_cast<XXH3_state_t*>(State())), data, len);
}

Digest StreamDigest::Final() const {
    return FromHash(XXH3_128bits_digest(std::launder(static_cast<const XXH3_state_t*>(State()))));
}

}  // namespace platform
