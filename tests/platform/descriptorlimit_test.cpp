// The soft limit on open descriptors is raised toward what is asked, never
// past the hard limit, and never lowered.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/sys/descriptorlimit.h"

namespace {

rlimit Current() {
    rlimit limit{};
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    return limit;
}

TEST(DescriptorLimit, RaisesTheSoftLimitWithinTheHardOne) {
    const rlimit saved = Current();
    if (saved.rlim_max < 600 || saved.rlim_max == RLIM_INFINITY) {
        GTEST_SKIP() << "hard limit " << saved.rlim_max << " outside the cases";
    }
    rlimit low = saved;
    low.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct Case {
        size_t wanted;
        rlim_t soft;
    };
    const Case cases[] = {
        {500, 500},                               // raised
        {400, 500},                               // never lowered
        {saved.rlim_max + 1000, saved.rlim_max},  // the hard limit bounds it
    };
    for (const Case& c : cases) {
        platform::RaiseDescriptorLimit(c.wanted);
        const rlimit now = Current();
        EXPECT_EQ(now.rlim_cur, c.soft) << "asked for " << c.wanted;
        EXPECT_EQ(now.rlim_max, saved.rlim_max);
    }
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
