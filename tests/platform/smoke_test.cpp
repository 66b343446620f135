/*
 * A Result made from its value type is ok; from its error type, not.
 */
#include <gtest/gtest.h>

#include "platform/result.h"

TEST(Result, HoldsValueOrError) {
    platform::Result<int, char> good(3);
    platform::Result<int, char> bad('x');
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 3);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), 'x');
}
