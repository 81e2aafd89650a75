#include "PressBursts.h"

bool PressBursts::continues(PlayerCommand command, Clock::time_point now)
{
    const auto [last, first] = m_lastPress.try_emplace(command, now);
    if (first)
        return false;
    const bool continued = now - last->second < gap;
    last->second = now;
    return continued;
}
