#pragma once

#include <QPoint>
#include <QString>

#include <chrono>
#include <optional>

// A host that reports one press twice: Waybar calls Activate (and SecondaryActivate) once
// more for GTK's double-press event when a second click follows the first quickly, some
// microseconds after the call for that click itself; taken twice, the second click would
// toggle the panel (or playback) back. The same call (caller and point) this soon after the
// last one is that repeat: the two come in one read of the bus, and no hand clicks twice
// within it.
class RepeatedCall {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds window{10};

    // Whether this call repeats the previous one; remembers it either way.
    bool repeats(const QString& caller, QPoint point, Clock::time_point now)
    {
        const bool repeated = m_last && caller == m_last->caller && point == m_last->point && now >= m_last->at
            && now - m_last->at <= window;
        m_last = Call{caller, point, now};
        return repeated;
    }

private:
    struct Call {
        QString caller;
        QPoint point;
        Clock::time_point at;
    };
    std::optional<Call> m_last;
};
