#pragma once

#include <optional>

// After the panel asks the player for a new position, the bar shows that position (moving
// on with the clock while playing) until the player's reports come near it, or for a short
// while if they never do, so that it does not jump back to the old position while the
// request is on its way. Times are seconds on any one clock, handed in by the caller.
class SeekHold {
public:
    // How near a reported position must come to end the hold, and how long it lasts at most.
    static constexpr double closeEnough = 1.5;
    static constexpr double holdSeconds = 2;

    // Holds `position` from `now` on, advancing at `rate` (0 while paused).
    void start(double position, double rate, double now);
    void clear() { m_held.reset(); }
    bool active() const { return m_held.has_value(); }

    // The position to show at `now` when the player's record puts the track at `reported`:
    // the held one while the hold lasts, else `reported`. A report near the held position,
    // or the hold's expiry, ends it.
    double shown(double reported, double now);

private:
    struct Held {
        double position;
        double rate;
        double since;
    };
    std::optional<Held> m_held;
};
