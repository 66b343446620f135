#pragma once

#include <cstdint>

namespace platform::exfat {

// A timestamp as seconds since the epoch: the FAT date and time in its two
// halves, the 10 ms part's whole seconds added (it carries the odd second),
// read at its UTC offset where that is marked valid, else as local time.
int64_t StampToEpoch(uint32_t stamp, uint8_t tenMs, uint8_t utcOffset);

}  // namespace platform::exfat
