#include "platform/fatdir/fattime.h"

#include <ctime>
#include <optional>

namespace platform::fat {
namespace {

constexpr std::time_t kDay = 86400;

std::optional<long> OffsetAt(std::time_t t) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return local.tm_gmtoff;
}

bool SameFields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime(3) looks at the time zone file again on every call, localtime_r only
// once per process. The stamp is solved with it where the answer is certain:
// the local time exists and the offset is the same a day either side, so no
// change of clocks makes it missing or twofold. Anything else is mktime's.
std::optional<std::time_t> SolveLocal(std::tm wanted) {
    const std::time_t asUtc = timegm(&wanted);  // also normalises `wanted`
    const std::optional<long> guess = OffsetAt(asUtc);
    if (!guess) return std::nullopt;
    const std::time_t t = asUtc - *guess;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || !SameFields(local, wanted)) return std::nullopt;
    if (OffsetAt(t - kDay) != local.tm_gmtoff || OffsetAt(t + kDay) != local.tm_gmtoff) {
        return std::nullopt;
    }
    return t;
}

}  // namespace

std::tm FatStampFields(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    return tm;
}

int64_t FatStampToEpoch(uint16_t date, uint16_t time) {
    std::tm tm = FatStampFields(date, time);
    if (std::optional<std::time_t> t = SolveLocal(tm)) return static_cast<int64_t>(*t);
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
