#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// A wheel's turns as whole notches. A notch is what a host sends for one: Qt's angle of 120
// from Qt and KDE's hosts, which give less for a high-resolution wheel's or a touchpad's part
// of a notch, or a host's own step. The parts add up until they make a notch, and a turn the
// other way starts afresh.
class WheelNotches {
public:
    // What Qt, and the hosts that pass Qt's angle on, give for one notch.
    static constexpr int qtNotchAngle = 120;

    // `notch`: what one notch sends, at least 1.
    explicit WheelNotches(int notch = qtNotchAngle)
        : m_notch(std::max(notch, 1))
    {
    }

    int notch() const { return m_notch; }

    // The whole notches `delta` completes, away from the user (negative: towards); never
    // more than INT_MAX either way, so that the count can be turned round.
    int add(int delta)
    {
        if ((delta > 0 && m_partial < 0) || (delta < 0 && m_partial > 0))
            m_partial = 0;
        m_partial += delta;
        const qint64 notches = m_partial / m_notch;
        m_partial -= notches * m_notch;
        constexpr qint64 most = std::numeric_limits<int>::max();
        return int(std::clamp<qint64>(notches, -most, most));
    }

private:
    int m_notch;
    qint64 m_partial = 0;  // under a notch, so no sum of ints overflows it
};
