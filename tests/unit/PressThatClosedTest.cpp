// The status item's click that closed the panel from outside it does not open it again.

#include "PressThatClosed.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace std::chrono_literals;
using Clock = PressThatClosed::Clock;

// An activation is swallowed only if it comes within the grace after the closing press, its last
// moment included, and near where that press was. (916, 0) is close enough to (900, 10), (700, 10)
// is not. The extreme coordinates are there because subtracting 900 from INT_MIN overflows an int.
TEST(PressThatClosedTest, OnlyTheActivationEndingTheClosingPressIsSwallowed)
{
    const Clock::time_point press = Clock::time_point(1000s);
    const QPoint pressedAt(900, 10);
    const struct {
        const char* what;
        bool closedByPress;
        Clock::duration activationAfter;
        QPoint pointer;
        bool swallowed;
    } cases[] = {
        {"the same click's release", true, 120ms, pressedAt, true},
        {"a slow release, the hand moving a little", true, PressThatClosed::activationGrace, {916, 0}, true},
        {"a later, second click", true, PressThatClosed::activationGrace + 1ms, pressedAt, false},
        {"a press elsewhere, then a click on the item", true, 120ms, {700, 10}, false},
        {"the pointer far off", true, 120ms, {INT_MIN, INT_MAX}, false},
        {"no press closed the panel", false, 120ms, pressedAt, false},
        {"a clock that went back", true, -1ms, pressedAt, false},
    };
    for (const auto& c : cases) {
        PressThatClosed memory;
        if (c.closedByPress)
            memory.closedPanel(press, pressedAt);
        // Asking uses up the remembered press, whatever the answer. In the case of the clock going
        // back, the second question falls exactly on the press time and still expects false.
        EXPECT_EQ(memory.activationEndsIt(press + c.activationAfter, c.pointer), c.swallowed) << c.what;
        // The next activation opens the panel again.
        EXPECT_FALSE(memory.activationEndsIt(press + c.activationAfter + 1ms, c.pointer)) << c.what;
    }
}

}  // namespace
