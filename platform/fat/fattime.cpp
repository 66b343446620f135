/*
 * Converts FAT's packed date and time words to and from the host clock, taking them as local time.
 * Seconds are stored halved, so an odd second is rounded down.
 */
#include "platform/fat/fattime.h"

#include <ctime>

namespace platform::fat {

int64_t FatStampToEpoch(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // The stamp does not record summer time; -1 makes mktime work it out.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

FatStamp NowAsFatStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    FatStamp s;
    int year = tm.tm_year - 80;
    if (year < 0) year = 0;
    s.date = static_cast<uint16_t>((year & 0x7F) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    s.time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return s;
}

}  // namespace platform::fat
