#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The XXH128 of a byte stream: what a checksum list records for a copy and
// what its read-back is compared with. Not cryptographic; it catches a copy
// that differs from what was read.
struct Digest {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const Digest&) const = default;
};

// 32 lower-case hex digits, high half first, as checksum lists write it.
std::string DigestText(const Digest& digest);
std::optional<Digest> ParseDigest(std::string_view text);

Digest DigestOf(const uint8_t* data, size_t len);

// The digest of a stream given in pieces, the same however it is cut. Its
// state lives in place: one per copy, with no allocation of its own.
class StreamDigest {
  public:
    StreamDigest();
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void Update(const uint8_t* data, size_t len);
    Digest Final() const;

  private:
    static constexpr size_t kStateBytes = 640;  // the library's state, checked where it is seen
    static constexpr size_t kStateAlign = 64;
    // Aligned within, not as a member: an over-aligned object makes every
    // `new` of its owner an aligned allocation, which the C library serves
    // from fresh memory while freed ones pile up (per copy of a big folder).
    void* State() { return m_storage + m_offset; }
    const void* State() const { return m_storage + m_offset; }

    unsigned char m_storage[kStateBytes + kStateAlign - 1];
    unsigned char m_offset = 0;
};

}  // namespace platform
