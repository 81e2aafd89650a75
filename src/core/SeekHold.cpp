#include "SeekHold.h"

#include <algorithm>
#include <cmath>

void SeekHold::start(double position, double rate, double now)
{
    m_held = Held{position, rate, now};
}

double SeekHold::shown(double reported, double now)
{
    if (!m_held)
        return reported;
    const double elapsed = now - m_held->since;
    const double held = m_held->position + std::max(elapsed, 0.0) * m_held->rate;
    if (!(elapsed < holdSeconds) || std::abs(reported - held) <= closeEnough) {
        m_held.reset();
        return reported;
    }
    return held;
}
