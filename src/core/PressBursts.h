#pragma once

#include "TidalRemote.h"

#include <chrono>
#include <map>

// Presses of one playback command that follow each other closely are one press: a button
// that bounces, a key's auto-repeat, an auto-clicker, a panicked double click. Each would
// otherwise be a command of its own, and a toggle's outcome depends on a state that the
// press before has not yet changed where the person can see it. A burst ends once the
// command has not been pressed for `gap`; other commands have bursts of their own.
class PressBursts {
public:
    using Clock = std::chrono::steady_clock;
    using Command = TidalRemote::Command;

    // Quicker than the panel shows what a press did (the adapter gathers changes for
    // 200 ms before it tells), slower than any repeat that is not a new wish.
    static constexpr std::chrono::milliseconds gap{250};

    // Whether a press of `command` at `now` continues a burst, and so is no new press:
    // the command was pressed less than `gap` before. Every press extends its burst.
    bool continues(Command command, Clock::time_point now);

private:
    std::map<Command, Clock::time_point> m_lastPress;
};
