// Presses of one command in quick succession are one press.

#include "PressBursts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Command = PlayerCommand;
using namespace std::chrono_literals;

// carriedOut is the opposite of what continues() should return: a press that continues a burst is
// dropped.
struct Press {
    Command command;
    std::chrono::milliseconds at;
    bool carriedOut;
};

TEST(PressBurstsTest, APressWithinTheGapOfTheCommandsLastIsNoNewPress)
{
    static_assert(PressBursts::gap == 30ms, "the times below are chosen around it");
    // In the case just within the gap, 58 ms is refused though it is 58 after the first press,
    // since it is 29 after the refused one at 29. At 88 ms exactly 30 have passed, which is no
    // longer within the gap.
    const struct {
        const char* name;
        std::vector<Press> presses;
    } cases[] = {
        {"the first", {{Command::playPause, 0ms, true}}},
        {"a burst of a second counts once, as each press extends it",
            [] {
                std::vector<Press> burst;
                // Whole-number division puts the presses 3 or 4 ms apart, the last at 996 ms.
                // Measured from the first press alone, the one at 30 ms (i = 9) would already
                // count as new.
                for (int i = 0; i < 300; ++i)
                    burst.push_back({Command::playPause, std::chrono::milliseconds(i * 1000 / 300), i == 0});
                return burst;
            }()},
        {"presses a gap apart are each a press",
            {{Command::next, 0ms, true}, {Command::next, 30ms, true}, {Command::next, 95ms, true}}},
        {"just within the gap",
            {{Command::next, 0ms, true}, {Command::next, 29ms, false}, {Command::next, 58ms, false},
                {Command::next, 88ms, true}}},
        {"each command has a burst of its own",
            {{Command::playPause, 0ms, true}, {Command::next, 5ms, true}, {Command::playPause, 10ms, false},
                {Command::previous, 15ms, true}, {Command::shuffle, 20ms, true}, {Command::repeat, 25ms, true},
                {Command::next, 30ms, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PressBursts bursts;
        const PressBursts::Clock::time_point start{std::chrono::hours(1)};
        // Asked once per press and in order, because continues() also remembers the press it is
        // asked about.
        for (const Press& press : c.presses)
            EXPECT_EQ(!bursts.continues(press.command, start + press.at), press.carriedOut)
                << press.at.count() << " ms";
    }
}

}  // namespace
