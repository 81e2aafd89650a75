// How long a track can be, and every position on its way from the panel to a player: the
// adapter's command line as Vellum writes it and as the adapter reads it, and the
// microseconds of MPRIS.

#include "AdapterClient.h"
#include "PlayerCalls.h"
#include "QtPrinters.h"
#include "TrackTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TrackTimeTest, EveryPositionFitsEveryFormAndVellumsAreAllTakenByTheAdapter)
{
    constexpr double longest = double(TrackTime::maximumSeconds);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double seconds;
        bool withinMaximum;   // a length or position a player can mean
        qint64 microseconds;  // as a position to move to
    } cases[] = {
        {"zero", 0, true, 0},
        {"a position", 93.2504, true, 93'250'400},
        {"negative", -1, true, 0},
        {"not a number", std::nan(""), false, 0},
        {"infinite", infinity, false, TrackTime::maximumMicroseconds},
        {"minus infinity", -infinity, true, 0},
        {"the largest 64-bit microseconds", 9223372036854.775807, false, TrackTime::maximumMicroseconds},
        {"the largest double", std::numeric_limits<double>::max(), false, TrackTime::maximumMicroseconds},
        {"the longest track less a second", longest - 1, true, TrackTime::maximumMicroseconds - 1'000'000},
        {"the longest track", longest, true, TrackTime::maximumMicroseconds},
        {"the longest track and a second", longest + 1, false, TrackTime::maximumMicroseconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackTime::isWithinMaximum(c.seconds), c.withinMaximum);
        EXPECT_EQ(TrackTime::microseconds(c.seconds), c.microseconds);
        // What Vellum writes on the adapter's command line, the adapter takes, as the same
        // position to the millisecond.
        const QString argument = AdapterClient::positionArgument(c.seconds);
        const std::optional<SeekRequest> read = seekRequest({argument});
        ASSERT_TRUE(read.has_value()) << argument.toStdString();
        EXPECT_NEAR(read->position, double(c.microseconds) / 1e6, 0.0005) << argument.toStdString();
    }
}

}  // namespace
