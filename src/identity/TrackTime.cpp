#include "TrackTime.h"

#include <algorithm>
#include <cmath>

namespace TrackTime {

bool isWithinMaximum(double seconds)
{
    return seconds <= double(maximumSeconds);  // false for not a number
}

double clamped(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    return std::clamp(seconds, 0.0, double(maximumSeconds));
}

qint64 microseconds(double seconds)
{
    return std::llround(clamped(seconds) * 1e6);
}

}  // namespace TrackTime
