/*
 * Checks the conversion of packed FAT date and time words to epoch seconds against mktime, in four
 * time zones. For each day and half hour the test packs two 16-bit words and hands the same pair
 * to FatStampToEpoch and to a helper that unpacks them for the C library. The zone is
 * process-wide, so it is set before the comparisons and removed after them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "platform/fatdir/fattime.h"

namespace {

uint16_t DateOf(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

int64_t ByMktime(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    // Month 0 gives tm_mon -1, which mktime carries back to December of the year before; day 0 and
    // hour 31 are carried likewise.
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // A negative value leaves it to mktime to find out whether summer time is in force.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// The C library's mktime is the oracle: every half hour of the days around
// the clock changes (the missing and the twofold hour among them), ordinary
// days, and stamps a damaged entry holds (month 0, day 0, hour 31).
TEST(FatTime, StampsReadAsMktimeReadsThem) {
    const uint16_t days[] = {DateOf(2024, 3, 30),
                             DateOf(2024, 3, 31),
                             DateOf(2024, 4, 1),
                             DateOf(2024, 10, 26),
                             DateOf(2024, 10, 27),
                             DateOf(2024, 11, 3),
                             DateOf(2024, 3, 10),
                             DateOf(1980, 1, 1),
                             DateOf(2107, 12, 31),
                             DateOf(2024, 2, 29),
                             static_cast<uint16_t>(DateOf(2024, 1, 1) & ~0x1E0),
                             static_cast<uint16_t>(DateOf(2024, 5, 1) & ~0x1F)};
    for (const char* zone : {"UTC0", "JST-9", "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        for (uint16_t date : days) {
            // 64 halves cover the hours 0 to 31 that five bits can hold: half 5 gives 02:30, and
            // the 7 adds 14 seconds.
            for (int half = 0; half < 64; ++half) {
                const uint16_t time =
                    static_cast<uint16_t>((half / 2) << 11 | (half % 2) * 30 << 5 | 7);
                SCOPED_TRACE(testing::Message() << date << " " << time);
                EXPECT_EQ(platform::fat::FatStampToEpoch(date, time), ByMktime(date, time));
            }
        }
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
