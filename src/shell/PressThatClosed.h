#pragma once

#include <QPoint>

#include <chrono>
#include <cstdlib>
#include <optional>

// Remembers the press that closed the panel from outside it, so that the status item's
// activation ending that same press does not open the panel again. Hosts activate the
// item as the press ends, after the outside-click watch has seen it; where a host reports a
// point away from the click (an item's corner, a fixed point) the press is not known to be
// on the item, so it closes the panel, and its activation must not reopen it: the click
// toggled the panel closed, as a click on the item does everywhere else. The activation
// ends that press when it comes soon after it with the pointer still where it was pressed;
// a press elsewhere followed by a click on the item is two clicks.
class PressThatClosed {
public:
    using Clock = std::chrono::steady_clock;
    // Longer than a click's press and release take, shorter than a second deliberate click.
    static constexpr std::chrono::milliseconds activationGrace{500};
    // How far the pointer may move while a hand clicks (logical pixels, along each axis).
    static constexpr int pointerSlop = 16;

    void closedPanel(Clock::time_point now, QPoint pressedAt) { m_press = Press{now, pressedAt}; }

    // Whether an activation at `now`, with the pointer at `pointer`, ends the press that
    // closed the panel. Forgets that press either way: only one activation belongs to it.
    bool activationEndsIt(Clock::time_point now, QPoint pointer)
    {
        const std::optional<Press> press = m_press;
        m_press.reset();
        if (!press || now < press->at || now - press->at > activationGrace)
            return false;
        const auto near = [](int a, int b) { return std::abs(qint64(a) - b) <= pointerSlop; };
        return near(pointer.x(), press->point.x()) && near(pointer.y(), press->point.y());
    }

private:
    struct Press {
        Clock::time_point at;
        QPoint point;
    };
    std::optional<Press> m_press;
};
