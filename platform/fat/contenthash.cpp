/*
 * Computes a 64-bit hash of data that arrives in pieces, and the result does not depend on how it
 * was cut up. Update feeds full blocks to the lanes and keeps the rest pending, and Final folds
 * length, lanes and pending bytes into one value without changing the state.
 */
#include "platform/fat/contenthash.h"

#include <algorithm>
#include <cstring>

#include "platform/fat/records.h"

namespace platform::fat {
namespace {

constexpr uint64_t kPrime = 0x100000001b3ULL;

uint64_t Word(const uint8_t* p) {
    return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * kPrime;
    // A multiplication carries only upwards, so the shift brings high bits back down.
    return h ^ (h >> 29);
}

}  // namespace

void ContentHash::Block(const uint8_t* block) {
    for (size_t i = 0; i < m_lanes.size(); ++i) m_lanes[i] = Mix(m_lanes[i], Word(block + 8 * i));
}

void ContentHash::Update(const uint8_t* data, size_t len) {
    m_length += len;
    if (m_pendingLen > 0) {
        size_t take = std::min(len, kBlock - m_pendingLen);
        std::memcpy(m_pending.data() + m_pendingLen, data, take);
        m_pendingLen += take;
        data += take;
        len -= take;
        // Must return here: the copy at the end would set the pending length to 0 and lose these
        // bytes.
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
