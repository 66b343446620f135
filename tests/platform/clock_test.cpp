#include <gtest/gtest.h>

#include <ctime>

#include "platform/sys/clock.h"

namespace {

TEST(Clock, TickCountAdvancesAcrossASleep) {
    uint32_t before = platform::GetTickCount();
    platform::SleepMilliseconds(30);
    uint32_t elapsed = platform::GetTickCount() - before;  // wraps like the 32-bit count
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(Clock, LocalTimeAgreesWithTheCLibrary) {
    for (const char* zone : {"UTC0", "JST-9"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        platform::LocalTime t = platform::CurrentLocalTime();
        time_t now = time(nullptr);
        tm want{};
        localtime_r(&now, &want);
        // A second boundary may fall between the two reads; the hour is what a zone moves.
        EXPECT_EQ(t.year, want.tm_year + 1900);
        EXPECT_EQ(t.month, want.tm_mon + 1);
        EXPECT_EQ(t.day, want.tm_mday);
        EXPECT_EQ(t.hour, want.tm_hour);
        EXPECT_GE(t.second, 0);
        EXPECT_LE(t.second, 60);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
