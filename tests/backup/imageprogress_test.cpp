/*
 * Checks the figures and texts shown while an image is copied and when it is finished.
 * ComputeImageProgress turns a track index and the elapsed time into a percentage and the seconds
 * left, ImageProgressText puts such a pair behind a prefix, and ImageFinishText formats the total
 * time. The expected values are written out as numbers, so a changed rounding or padding shows up
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "backup/imageprogress.h"

namespace {

struct ProgressCase {
    const char* name;
    // The index counts from 0, so the last track of 62475 is 62474 and shows 99 percent, not 100.
    uint64_t track;
    uint64_t trackCount;
    uint32_t elapsedMs;
    uint32_t percent;
    uint32_t secondsLeft;
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageProgressFigures : public testing::TestWithParam<ProgressCase> {};

// The percentage is track * 100 / trackCount, raised to at least 1; the seconds are elapsed /
// percent * (100 - percent) / 1000 + 1, truncated at each division. For track 1250 of 62475 after
// 10000 ms that is 2 percent, 5000 ms for each, and 5000 * 98 / 1000 + 1 = 491. The largest
// elapsed time needs a wider product, 4294967295 * 99, though its result fits 32 bits again.
TEST_P(ImageProgressFigures, FollowTheTruncatingArithmetic) {
    const ProgressCase& c = GetParam();
    const ImageProgress p = ComputeImageProgress(c.track, c.trackCount, c.elapsedMs);
    EXPECT_EQ(p.percent, c.percent);
    EXPECT_EQ(p.secondsLeft, c.secondsLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageProgressFigures,
    testing::Values(
        // First text: percent shown as 1, seconds = first-track ms * 99 / 1000 + 1.
        ProgressCase{"FirstTrack", 0, 62475, 37, 1, 4},
        ProgressCase{"FirstTrackInstant", 0, 62475, 0, 1, 1},
        ProgressCase{"BelowOnePercentShowsOne", 620, 62475, 5000, 1, 496},
        ProgressCase{"LastIndexStillZeroPercent", 624, 62475, 5000, 1, 496},
        ProgressCase{"FirstFullPercent", 625, 62475, 5000, 1, 496},
        ProgressCase{"TwoPercent", 1250, 62475, 10000, 2, 491},
        ProgressCase{"MillisecondsPerPercentTruncate", 1250, 62475, 1999, 2, 98},
        ProgressCase{"NinetyNinePercent", 62474, 62475, 99000, 99, 2},
        ProgressCase{"HugeElapsedStaysIn32Bits", 0, 10, 0xFFFFFFFFu, 1, 425201763},
        ProgressCase{"FewTracks", 5, 10, 4000, 50, 5}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST(ImageProgressText, PadsThePercentToTwoPlaces) {
    EXPECT_EQ(ImageProgressText("Now Copying dive-E", {1, 4}),
              "Now Copying dive-E -  1% - about 4 sec left");
    EXPECT_EQ(ImageProgressText("Now Copying dive-E", {42, 1234}),
              "Now Copying dive-E - 42% - about 1234 sec left");
    // A prefix of 700 characters must come through uncut, so the text may not depend on a short
    // fixed buffer.
    const std::string longPrefix(700, 'x');
    EXPECT_EQ(ImageProgressText(longPrefix, {3, 5}), longPrefix + " -  3% - about 5 sec left");
}

struct FinishCase {
    const char* name;
    uint32_t elapsedMs;
    const char* text;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageFinish : public testing::TestWithParam<FinishCase> {};

// 125042 ms are 2 minutes and 5042 ms, shown as " 5.042". Minutes run on past 60, so 4000000 ms
// give 66 minutes and 40.000 seconds.
TEST_P(ImageFinish, ShowsMinutesSecondsAndMilliseconds) {
    EXPECT_EQ(ImageFinishText(GetParam().elapsedMs), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFinish,
    testing::Values(FinishCase{"TwoMinutes", 125042, "イメージコピー終了 - 2分  5.042 秒"},
                    FinishCase{"NoHourFolding", 4000000, "イメージコピー終了 - 66分 40.000 秒"},
                    FinishCase{"Zero", 0, "イメージコピー終了 - 0分  0.000 秒"},
                    FinishCase{"JustBelowAMinute", 59999, "イメージコピー終了 - 0分 59.999 秒"},
                    FinishCase{"OneMinute", 60000, "イメージコピー終了 - 1分  0.000 秒"}),
    [](const testing::TestParamInfo<FinishCase>& info) { return info.param.name; });

}  // namespace
