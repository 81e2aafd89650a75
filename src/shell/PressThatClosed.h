#pragma once

#include <chrono>
#include <optional>

// Remembers the press that closed the panel from outside it, so that the status item's
// activation ending that same press does not open the panel again. Hosts activate the
// item on the button's release, after the outside-click watch has seen the press; where a
// host reports a point away from the click (an item's corner, a fixed point) the press is
// not known to be on the item, so it closes the panel, and its activation must not reopen
// it: the click toggled the panel closed, as a click on the item does everywhere else.
class PressThatClosed {
public:
    using Clock = std::chrono::steady_clock;
    // Longer than a click's press and release take, shorter than a second deliberate click.
    static constexpr std::chrono::milliseconds activationGrace{500};

    void closedPanel(Clock::time_point now) { m_closedAt = now; }

    // Whether an activation at `now` ends the press that closed the panel. Forgets that
    // press either way: only one activation belongs to it.
    bool activationEndsIt(Clock::time_point now)
    {
        const std::optional<Clock::time_point> closedAt = m_closedAt;
        m_closedAt.reset();
        return closedAt && now >= *closedAt && now - *closedAt <= activationGrace;
    }

private:
    std::optional<Clock::time_point> m_closedAt;
};
