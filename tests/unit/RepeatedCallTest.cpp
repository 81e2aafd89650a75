// A host's second report of one press (Waybar's double-press event) is not a second click.

#include "RepeatedCall.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = RepeatedCall::Clock;

TEST(RepeatedCallTest, OnlyTheSameCallFromTheSameCallerAtOnceIsARepeat)
{
    const Clock::time_point first = Clock::time_point(500s);
    const QString waybar = QStringLiteral(":1.7");
    const QPoint inIcon(9, 14);
    const struct {
        const char* what;
        QString caller;
        QPoint point;
        Clock::duration after;
        bool repeat;
    } cases[] = {
        {"the same call, microseconds later", waybar, inIcon, 80us, true},
        {"at the window's end", waybar, inIcon, RepeatedCall::window, true},
        {"a second click", waybar, inIcon, RepeatedCall::window + 1ms, false},
        {"another point", waybar, QPoint(10, 14), 80us, false},
        {"another caller", QStringLiteral(":1.8"), inIcon, 80us, false},
        {"a clock that went back", waybar, inIcon, -1us, false},
    };
    for (const auto& c : cases) {
        RepeatedCall calls;
        EXPECT_FALSE(calls.repeats(waybar, inIcon, first)) << c.what;
        EXPECT_EQ(calls.repeats(c.caller, c.point, first + c.after), c.repeat) << c.what;
    }
    // A third call repeats only the second.
    RepeatedCall calls;
    calls.repeats(waybar, inIcon, first);
    calls.repeats(waybar, inIcon, first + 20ms);
    EXPECT_TRUE(calls.repeats(waybar, inIcon, first + 25ms));
}

}  // namespace
