#pragma once

#include "PlayerCommand.h"

#include <chrono>
#include <map>

// Presses of one playback command that follow each other more closely than a hand can
// press are one press: a button that bounces, an automatic clicker. Each would otherwise be
// a command of its own, and the toggles among them would flip a state back and forth
// before anyone saw it change. A burst ends once the command has not been pressed for
// `gap`; other commands have bursts of their own.
class PressBursts {
public:
    using Clock = std::chrono::steady_clock;

    // Longer than a bouncing button's or an automatic clicker's pause between presses (at
    // 300 clicks a second, 3 ms); shorter than any second press made on purpose, a quick
    // double click or a press the moment the first one's effect shows (some 60 ms later at
    // the soonest, through the adapter and a host's tray). Slower bursts are kept within
    // bounds by the commands' own pace: through the adapter, one process at a time.
    static constexpr std::chrono::milliseconds gap{30};

    // Whether a press of `command` at `now` continues a burst, and so is no new press:
    // the command was pressed less than `gap` before. Every press extends its burst.
    bool continues(PlayerCommand command, Clock::time_point now);

private:
    std::map<PlayerCommand, Clock::time_point> m_lastPress;
};
