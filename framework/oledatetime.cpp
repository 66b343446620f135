/*
 * Takes the system clock's time and splits it into local calendar fields.
 */
#include "framework/oledatetime.h"

#include <ctime>

COleDateTime COleDateTime::GetCurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    COleDateTime t;
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    t.m_year = local.tm_year + 1900;
    t.m_month = local.tm_mon + 1;
    t.m_day = local.tm_mday;
    t.m_hour = local.tm_hour;
    t.m_minute = local.tm_min;
    t.m_second = local.tm_sec;
    return t;
}
