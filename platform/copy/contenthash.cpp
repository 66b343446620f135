/*
 * Digests a byte stream in 64-byte blocks, each spread over four lanes of 16 bytes. Update keeps
 * an incomplete block in m_pending for the next call, and Final mixes length, lanes and leftover
 * bytes without changing the state, so more data may follow it.
 */
#include "platform/copy/contenthash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::fat {
namespace {

constexpr uint64_t kPrime = 0x100000001b3ULL;
constexpr uint64_t kOdd = 0x9e3779b97f4a7c15ULL;

// Little-endian whatever the host, so that a digest means the same everywhere.
inline uint64_t Word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline uint64_t Rotl(uint64_t v, int r) {
    // r must lie between 1 and 63, as a shift by 64 is undefined.
    return v << r | v >> (64 - r);
}

// The state enters the product, so order matters; the added terms keep a
// zero factor from wiping out the other word.
inline uint64_t Fold(uint64_t lane, uint64_t a, uint64_t b) {
    const uint64_t x = lane ^ a;
    const uint64_t y = b ^ kOdd;
    // The 128-bit product keeps the upper half, which is folded into the lower one.
    const unsigned __int128 p = static_cast<unsigned __int128>(x) * y;
    return (static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64)) + x + Rotl(y, 32);
}

uint64_t Mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * kPrime;
    return h ^ (h >> 29);
}

}  // namespace

void ContentHash::Block(const uint8_t* block) {
    for (size_t i = 0; i < m_lanes.size(); ++i) {
        m_lanes[i] = Fold(m_lanes[i], Word(block + 16 * i), Word(block + 16 * i + 8));
    }
}

void ContentHash::Update(const uint8_t* data, size_t len) {
    m_length += len;
    // Pending bytes go first, or the digest would depend on the cuts. With 40 pending, 100 new
    // bytes give 24 to fill that block, one block of 64 and 12 kept.
    if (m_pendingLen > 0) {
        size_t take = std::min(len, kBlock - m_pendingLen);
        std::memcpy(m_pending.data() + m_pendingLen, data, take);
        m_pendingLen += take;
        data += take;
        len -= take;
        // Still short of a block: going on would overwrite the pending bytes from the start.
        if (m_pendingLen < kBlock) return;
        Block(m_pending.data());
        m_pendingLen = 0;
    }
    for (; len >= kBlock; data += kBlock, len -= kBlock) Block(data);
    std::memcpy(m_pending.data(), data, len);
    m_pendingLen = len;
}

uint64_t ContentHash::Final() const {
    uint64_t h = m_length * kPrime;
    for (uint64_t lane : m_lanes) h = Mix(h, lane);
    for (size_t i = 0; i < m_pendingLen; ++i) h = Mix(h, m_pending[i]);
    return h;
}

}  // namespace platform::fat
