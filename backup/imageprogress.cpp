/*
 * Works out and words the image copy's progress: ComputeImageProgress turns counts and ticks into
 * figures, ImageProgressText prints them, and ImageFinishText gives the total.
 */
#include "backup/imageprogress.h"

#include <cstdio>

namespace {

// The texts print 32-bit longs; keep their signed reading of the low 32 bits.
long AsLong32(uint32_t v) {
    return static_cast<int32_t>(v);
}

}  // namespace

ImageProgress ComputeImageProgress(uint64_t track, uint64_t trackCount, uint32_t elapsedMs) {
    uint32_t percent = trackCount == 0 ? 0 : static_cast<uint32_t>(track * 100 / trackCount);
    // Also keeps the next line from dividing by zero.
    if (percent == 0) percent = 1;
    const uint32_t msPerPercent = elapsedMs / percent;
    // Track 250 of 1000 after 50000 ms: 25 percent, 2000 ms each, 75 to go, so 150 seconds,
    // returned as 151. The track must not pass trackCount, or 100 - percent could wrap.
    const uint64_t seconds = static_cast<uint64_t>(msPerPercent) * (100u - percent) / 1000u;
    return ImageProgress{percent, static_cast<uint32_t>(seconds) + 1u};
}

std::string ImageProgressText(const std::string& prefix, const ImageProgress& progress) {
    // Room for the prefix, whatever the status line held, and both numbers.
    std::string text(prefix.size() + 64, '\0');
    const int n =
        std::snprintf(text.data(), text.size(), "%s - %2ld%% - about %ld sec left", prefix.c_str(),
                      AsLong32(progress.percent), AsLong32(progress.secondsLeft));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string ImageFinishText(uint32_t elapsedMs) {
    const uint32_t minutes = elapsedMs / 1000u / 60u;
    // 125250 ms gives 2 minutes and 5250 ms, printed as 5.250 seconds.
    const uint32_t rest = elapsedMs - minutes * 60000u;
    char text[128];
    std::snprintf(text, sizeof text, "イメージコピー終了 - %d分 %2d.%.3d 秒",
                  static_cast<int>(minutes), static_cast<int>(rest / 1000u),
                  static_cast<int>(rest % 1000u));
    return text;
}
