/*
 * Checks that ContentHash depends on the bytes alone and not on how they are divided among Update
 * calls, and that typical copy faults change it. Both tests hash generated data through
 * HashInPieces.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/copy/contenthash.h"

namespace {

using platform::fat::ContentHash;

// A xorshift generator with a fixed seed: the data looks random but is the same in each run, so a
// failure can be repeated.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    uint64_t x = 88172645463325252ULL;
    for (auto& b : v) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        b = static_cast<uint8_t>(x);
    }
    return v;
}

// The last piece may be shorter. A piece of 0 would never end the loop; empty data goes to Final
// without an Update.
uint64_t HashInPieces(const std::vector<uint8_t>& data, size_t piece) {
    ContentHash h;
    for (size_t at = 0; at < data.size(); at += piece) {
        h.Update(data.data() + at, std::min(piece, data.size() - at));
    }
    return h.Final();
}

TEST(ContentHash, SameHoweverTheStreamIsCut) {
    const std::vector<uint8_t> data = Bytes(3 * 4096 + 77);
    const uint64_t whole = HashInPieces(data, data.size());
    // Sizes just below, at and above 32 and 64, and some that leave a remainder: 5000 cuts the
    // 12365 bytes into 5000, 5000 and 2365.
    for (size_t piece : {1, 7, 31, 32, 63, 64, 65, 4096, 5000}) {
        EXPECT_EQ(HashInPieces(data, piece), whole) << "piece " << piece;
    }
}

// The faults a copy can make: a flipped bit, clusters swapped, a zeroed or cut tail.
TEST(ContentHash, ChangesWithTheContent) {
    const std::vector<uint8_t> data = Bytes(8 * 4096 + 5);
    const uint64_t original = HashInPieces(data, data.size());
    // Each copy gets one fault, so a fault that goes unnoticed is named by its index.
    std::vector<std::vector<uint8_t>> changed(5, data);
    changed[0][12345] ^= 0x10;
    std::swap_ranges(changed[1].begin(), changed[1].begin() + 4096, changed[1].begin() + 4096);
    // Clears the eighth block, bytes 28672 to 32767; the last 5 bytes stay.
    std::memset(changed[2].data() + ptrdiff_t{7} * 4096, 0, 4096);
    changed[3].pop_back();
    changed[4].push_back(0);
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_NE(HashInPieces(changed[i], changed[i].size()), original) << "case " << i;
    }
    // Zeros and nothing at all must differ too (a stuck reader returns zeros).
    EXPECT_NE(HashInPieces(std::vector<uint8_t>(64), 64), HashInPieces(std::vector<uint8_t>(), 1));
}

}  // namespace
