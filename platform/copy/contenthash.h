#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::fat {

// A 64-bit digest of a byte stream, the same however the stream is cut into
// pieces: four lanes, each folding a 16-byte word pair into its state with one
// 64x64->128 multiply, folded with the length at the end.
// Not cryptographic; it catches a copy that differs from what was read.
class ContentHash {
  public:
    void Update(const uint8_t* data, size_t len);
    uint64_t Final() const;

  private:
    void Block(const uint8_t* block);

    static constexpr size_t kBlock = 64;
    std::array<uint64_t, 4> m_lanes{0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL,
                                    0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
    std::array<uint8_t, kBlock> m_pending{};
    size_t m_pendingLen = 0;
    uint64_t m_length = 0;
};

}  // namespace platform::fat
