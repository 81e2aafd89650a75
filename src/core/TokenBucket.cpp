#include "TokenBucket.h"

#include <algorithm>

TokenBucket::TokenBucket(Rate rate, Clock::time_point now)
    : m_rate(rate)
    , m_fullAt(now)
{
}

TokenBucket::Clock::duration TokenBucket::interval() const
{
    return std::max(m_rate.interval, std::chrono::milliseconds(0));
}

TokenBucket::Clock::duration TokenBucket::depth() const
{
    return interval() * std::max(m_rate.burst, 1);
}

bool TokenBucket::take(Clock::time_point now)
{
    // Each token taken puts the moment of being full one interval later; a token is there
    // while that moment stays within one bucket's depth of now.
    const Clock::time_point fullAt = std::max(m_fullAt, now) + interval();
    if (fullAt - now > depth())
        return false;
    m_fullAt = fullAt;
    return true;
}

std::chrono::milliseconds TokenBucket::untilNext(Clock::time_point now) const
{
    const Clock::duration wait = std::max(m_fullAt, now) + interval() - depth() - now;
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Clock::duration::zero()));
}
