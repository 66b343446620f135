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
    alignas(64) unsigned char m_state[kStateBytes];
};

}  // namespace platform
