#include "Progress.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Progress {

QString timeString(double seconds)
{
    std::int64_t total = 0;
    // Values from 2^63 seconds on do not fit a 64-bit integer: they show the largest
    // that does, some 292 billion years.
    if (std::isfinite(seconds) && seconds >= 0)
        total = seconds < 9223372036854775808.0 ? static_cast<std::int64_t>(seconds)
                                                : std::numeric_limits<std::int64_t>::max();
    // Written out by hand rather than through a format: the open panel asks every second.
    char text[24];  // up to 19 digits of minutes, a colon and two of seconds
    char* end = std::to_chars(text, text + 20, total / 60).ptr;
    const int rest = static_cast<int>(total % 60);
    *end++ = ':';
    *end++ = static_cast<char>('0' + rest / 10);
    *end++ = static_cast<char>('0' + rest % 10);
    return QString::fromLatin1(text, end - text);
}

double fillFraction(double position, double duration)
{
    if (!(duration > 0))
        return 0;
    const double q = position / duration;
    if (!(q > 0))  // also catches a position that is not a number
        return 0;
    return q > 1 ? 1 : q;
}

}  // namespace Progress
