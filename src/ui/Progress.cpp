#include "Progress.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Progress {

QString timeString(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("0:00");
    // Values from 2^63 seconds on do not fit a 64-bit integer: they show the largest
    // that does, some 292 billion years.
    const std::int64_t total = seconds < 9223372036854775808.0 ? static_cast<std::int64_t>(seconds)
                                                               : std::numeric_limits<std::int64_t>::max();
    return QString::asprintf("%lld:%02lld", static_cast<long long>(total / 60), static_cast<long long>(total % 60));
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
