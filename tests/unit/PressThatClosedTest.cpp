// The status item's click that closed the panel from outside it does not open it again.

#include "PressThatClosed.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = PressThatClosed::Clock;

TEST(PressThatClosedTest, OnlyTheActivationEndingTheClosingPressIsSwallowed)
{
    const Clock::time_point press = Clock::time_point(1000s);
    const struct {
        const char* what;
        bool closedByPress;
        Clock::duration activationAfter;
        bool swallowed;
    } cases[] = {
        {"the same click's release", true, 120ms, true},
        {"a slow release", true, PressThatClosed::activationGrace, true},
        {"a later, second click", true, PressThatClosed::activationGrace + 1ms, false},
        {"no press closed the panel", false, 120ms, false},
        {"a clock that went back", true, -1ms, false},
    };
    for (const auto& c : cases) {
        PressThatClosed memory;
        if (c.closedByPress)
            memory.closedPanel(press);
        EXPECT_EQ(memory.activationEndsIt(press + c.activationAfter), c.swallowed) << c.what;
        // The next activation opens the panel again.
        EXPECT_FALSE(memory.activationEndsIt(press + c.activationAfter + 1ms)) << c.what;
    }
}

}  // namespace
