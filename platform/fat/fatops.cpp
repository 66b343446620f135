/*
 * Supplies the per-width functions and marks with which FatTable finds, unpacks and repacks an
 * entry. OpsFor returns a reference to one of three constants, so it stays valid while the program
 * runs.
 */
#include "platform/fat/fattable.h"

namespace platform::fat {
namespace {

uint64_t Offset12(uint32_t c) {
    // Entries take a byte and a half: cluster 2 starts at byte 3, cluster 3 at byte 4, halfway
    // through the byte both share.
    return static_cast<uint64_t>(c) + c / 2;
}
uint32_t Decode12(uint32_t raw, uint32_t c) {
    return (c & 1) ? (raw >> 4) & 0xFFF : raw & 0xFFF;
}
uint32_t Encode12(uint32_t raw, uint32_t c, uint32_t v) {
    // An odd cluster owns the upper 12 of the 16 bits, an even one the lower 12; the nibble left
    // over is the neighbour's.
    return (c & 1) ? (raw & 0x000F) | (v & 0xFFF) << 4 : (raw & 0xF000) | (v & 0xFFF);
}

uint64_t Offset16(uint32_t c) {
    return static_cast<uint64_t>(c) * 2;
}
uint32_t Decode16(uint32_t raw, uint32_t) {
    return raw & 0xFFFF;
}
uint32_t Encode16(uint32_t, uint32_t, uint32_t v) {
    return v & 0xFFFF;
}

uint64_t Offset32(uint32_t c) {
    return static_cast<uint64_t>(c) * 4;
}
uint32_t Decode32(uint32_t raw, uint32_t) {
    return raw & kClusterMask;
}
uint32_t Encode32(uint32_t raw, uint32_t, uint32_t v) {
    return (raw & ~kClusterMask) | (v & kClusterMask);
}

constexpr FatOps kFat12{Offset12, 2, Decode12, Encode12, 0xFF8, 0xFF7, 0xFFF};
constexpr FatOps kFat16{Offset16, 2, Decode16, Encode16, 0xFFF8, 0xFFF7, 0xFFFF};
constexpr FatOps kFat32{Offset32, 4, Decode32, Encode32, 0x0FFFFFF8, 0x0FFFFFF7, 0x0FFFFFFF};

}  // namespace

const FatOps& OpsFor(FatType type) {
    switch (type) {
        case FatType::Fat12:
            return kFat12;
        case FatType::Fat16:
            return kFat16;
        case FatType::Fat32:
            return kFat32;
    }
    return kFat32;
}

}  // namespace platform::fat
