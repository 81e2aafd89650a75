// A wheel's turns come out as whole notches, however the host cuts them up.

#include "WheelNotches.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The add() method returns the whole notches reached and keeps the rest for the next turn in the
// same direction.
TEST(WheelNotchesTest, PartsAddUpToWholeNotchesAndATurnBackStartsAfresh)
{
    const std::vector<int> touchpadSwipe(20, 8);  // worth 1.3 notches of Qt's angle
    // The swipe's notch comes on its 15th turn, as 15 times 8 is 120. From 250 come two notches
    // and a rest of 10, which 110 fills to 120. After 100, a turn of -60 drops the part, so two of
    // them make -120. INT_MIN becomes -INT_MAX because its negation does not fit an int.
    const struct {
        const char* what;
        int notch;
        std::vector<int> deltas;
        std::vector<int> notches;
    } cases[] = {
        {"a notch a turn", 120, {120, 120, -120}, {1, 1, -1}},
        {"a high-resolution wheel's eighths", 120, {15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"a touchpad's swipe worth 1.3 notches", 120, touchpadSwipe,
            {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"two notches at once, and the rest kept", 120, {250, 110}, {2, 1}},
        {"a part, then a turn back", 120, {100, -60, -60}, {0, 0, -1}},
        {"parts to and fro never make a notch", 120, {100, -100, 100, -100, 100}, {0, 0, 0, 0, 0}},
        {"the largest turns either way", 120, {INT_MAX, INT_MIN}, {INT_MAX / 120, INT_MIN / 120}},
        {"a host with a step a notch", 1, {1, 1, -1, 3}, {1, 1, -1, 3}},
        {"a step host's largest turns, within what can be turned round", 1, {INT_MAX, INT_MIN, -1},
            {INT_MAX, -INT_MAX, -1}},
        {"a host with two steps a notch", 2, {2, 1, 1, -2, 5}, {1, 0, 1, -1, 2}},
        {"no notch smaller than one step", 0, {1, -1}, {1, -1}},
    };
    for (const auto& c : cases) {
        // A new wheel for each case, since a rest left over from the previous one would shift the
        // results.
        WheelNotches wheel(c.notch);
        std::vector<int> notches;
        for (const int delta : c.deltas)
            notches.push_back(wheel.add(delta));
        EXPECT_EQ(notches, c.notches) << c.what;
    }
}

}  // namespace
