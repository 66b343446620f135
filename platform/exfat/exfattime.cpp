#include "platform/exfat/exfattime.h"

#include <ctime>

#include "platform/fatdir/fattime.h"

namespace platform::exfat {
namespace {

constexpr uint8_t kOffsetValid = 0x80;
constexpr int64_t kOffsetStep = int64_t{15} * 60;

// The offset's seven bits as a signed count of quarter hours.
int64_t OffsetSeconds(uint8_t utcOffset) {
    const int quarters = (utcOffset & 0x40) ? (utcOffset & 0x7F) - 0x80 : utcOffset & 0x7F;
    return quarters * kOffsetStep;
}

}  // namespace

int64_t StampToEpoch(uint32_t stamp, uint8_t tenMs, uint8_t utcOffset) {
    const auto date = static_cast<uint16_t>(stamp >> 16);
    const auto time = static_cast<uint16_t>(stamp & 0xFFFF);
    const int64_t extra = tenMs < 200 ? tenMs / 100 : 0;
    if (!(utcOffset & kOffsetValid)) return fat::FatStampToEpoch(date, time) + extra;
    std::tm tm = fat::FatStampFields(date, time);
    return static_cast<int64_t>(timegm(&tm)) - OffsetSeconds(utcOffset) + extra;
}

}  // namespace platform::exfat
