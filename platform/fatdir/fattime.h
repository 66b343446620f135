#pragma once

#include <cstdint>
#include <ctime>

namespace platform::fat {

// FAT stamps are local time, read as mktime(3) reads them (as the host's own
// tools do), with the time zone looked up once per process.
int64_t FatStampToEpoch(uint16_t date, uint16_t time);
// The stamp's fields, with no time zone.
std::tm FatStampFields(uint16_t date, uint16_t time);

struct FatStamp {
    uint16_t date = 0;
    uint16_t time = 0;
};
// The current local time as a FAT stamp.
FatStamp NowAsFatStamp();

}  // namespace platform::fat
