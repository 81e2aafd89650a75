// The bar keeps a picked position until the player's reports come near it, or briefly.

#include "SeekHold.h"

#include <gtest/gtest.h>

namespace {

constexpr double start = 1000;  // the clock when the position is picked

TEST(SeekHoldTest, WithoutAHoldTheReportIsShown)
{
    SeekHold hold;
    EXPECT_FALSE(hold.active());
    EXPECT_EQ(hold.shown(42, start), 42);
}

// Reports still at the old place while the request travels: the picked one stays shown,
// moving on with the clock while playing, standing while paused.
TEST(SeekHoldTest, HoldsThePickedPositionAgainstReportsFarFromIt)
{
    struct Case {
        double rate;
        double at;        // seconds after the pick
        double reported;  // the old position, extrapolated
        double expected;
    };
    const Case cases[] = {
        {1, 0, 50, 120},
        {1, 0.5, 50.5, 120.5},
        {1, 1.9, 51.9, 121.9},
        {0, 1.9, 50, 120},
        {1, -1, 49, 120},  // a clock set back does not run the hold backwards
    };
    for (const Case& c : cases) {
        SeekHold hold;
        hold.start(120, c.rate, start);
        EXPECT_NEAR(hold.shown(c.reported, start + c.at), c.expected, 1e-9) << c.rate << " at " << c.at;
        EXPECT_TRUE(hold.active());
    }
}

TEST(SeekHoldTest, AReportNearThePickedPositionEndsTheHold)
{
    for (const double reported : {120.0 - SeekHold::closeEnough, 120.3, 120.0 + SeekHold::closeEnough}) {
        SeekHold hold;
        hold.start(120, 1, start);
        EXPECT_EQ(hold.shown(reported, start), reported) << reported;
        EXPECT_FALSE(hold.active());
        // Ended for good: a later report far away is shown as it is.
        EXPECT_EQ(hold.shown(10, start + 0.1), 10);
    }
}

TEST(SeekHoldTest, RunsOutWhenThePlayerNeverFollows)
{
    SeekHold hold;
    hold.start(120, 1, start);
    EXPECT_NEAR(hold.shown(50, start + SeekHold::holdSeconds - 0.01), 120 + SeekHold::holdSeconds - 0.01, 1e-9);
    EXPECT_EQ(hold.shown(52, start + SeekHold::holdSeconds), 52);
    EXPECT_FALSE(hold.active());
}

TEST(SeekHoldTest, ANewPickReplacesTheHeldOneAndClearDropsIt)
{
    SeekHold hold;
    hold.start(120, 0, start);
    hold.start(30, 0, start + 1.5);
    EXPECT_EQ(hold.shown(120, start + 2.5), 30);  // the first pick's answer, too late
    hold.clear();
    EXPECT_EQ(hold.shown(120, start + 2.6), 120);
}

}  // namespace
