// The catalogue's pace: a burst at once, then one request per interval, on a clock the
// test sets.

#include "ArtworkProvider.h"
#include "TokenBucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = TokenBucket::Clock;

const Clock::time_point start{std::chrono::hours(1)};

TEST(TokenBucketTest, aBurstAtOnceThenOnePerInterval)
{
    TokenBucket bucket({.burst = 4, .interval = 3s}, start);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(bucket.take(start)) << i;
    EXPECT_FALSE(bucket.take(start));
    EXPECT_EQ(bucket.untilNext(start), 3s);
    EXPECT_EQ(bucket.untilNext(start + 1s), 2s);

    EXPECT_FALSE(bucket.take(start + 3s - 1ms));
    EXPECT_EQ(bucket.untilNext(start + 3s - 1ms), 1ms);
    EXPECT_TRUE(bucket.take(start + 3s));
    EXPECT_FALSE(bucket.take(start + 3s));
    EXPECT_EQ(bucket.untilNext(start + 3s), 3s);
}

TEST(TokenBucketTest, anIdleBucketRefillsOnlyToItsBurst)
{
    TokenBucket bucket({.burst = 2, .interval = 1s}, start);
    EXPECT_TRUE(bucket.take(start));
    const Clock::time_point later = start + 10min;
    EXPECT_EQ(bucket.untilNext(later), 0ms);
    EXPECT_TRUE(bucket.take(later));
    EXPECT_TRUE(bucket.take(later));
    EXPECT_FALSE(bucket.take(later));
}

TEST(TokenBucketTest, theCataloguePaceKeepsToAboutTwentyAMinute)
{
    // A caller that asks again exactly when untilNext() says, for ten minutes: the most a
    // bucket can give. Any minute of it holds the burst and 20 more at most; the whole,
    // 20 a minute and the one burst.
    TokenBucket bucket(ArtworkProvider::cataloguePace, start);
    std::vector<Clock::time_point> taken;
    for (Clock::time_point now = start; now < start + 10min; now += bucket.untilNext(now)) {
        if (bucket.take(now))
            taken.push_back(now);
    }
    const int burst = ArtworkProvider::cataloguePace.burst;
    EXPECT_LE(int(taken.size()), 10 * 20 + burst);
    EXPECT_GE(int(taken.size()), 10 * 20);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const auto end = std::lower_bound(taken.begin() + i, taken.end(), taken[i] + 1min);
        EXPECT_LE(end - (taken.begin() + i), 20 + burst) << "the minute from request " << i;
    }
}

TEST(TokenBucketTest, unlimitedNeverHoldsBack)
{
    TokenBucket bucket(TokenBucket::unlimited, start);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(bucket.take(start));
    EXPECT_EQ(bucket.untilNext(start), 0ms);
}

}  // namespace
