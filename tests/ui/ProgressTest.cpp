/*
 * One table drives the checks of the time text and the fill fraction: each row's seconds are
 * formatted, then taken as a position in a fixed track, then as the length of a track played for
 * 60 s.
 */
#include "Progress.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ProgressCase {
    double seconds;
    const char* text;
    double fractionAsPosition;  // of a 225.4 s track
    double fractionAsDuration;  // at 60 s into a track this long
};

// GoogleTest finds this by argument lookup and names a failing row by its seconds rather than by
// its raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.seconds;
}

constexpr double track = 225.4;
// The first whole number too large for a signed 64-bit integer. The largest that fits,
// 9223372036854775807, is 153722867280912930 minutes and 7 seconds, the text expected from here
// up.
constexpr double twoTo63 = 9223372036854775808.0;

class ProgressTable : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTable, TimeStringAndFillFraction)
{
    const ProgressCase& c = GetParam();
    EXPECT_EQ(Progress::timeString(c.seconds), QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(Progress::fillFraction(c.seconds, track), c.fractionAsPosition);
    EXPECT_DOUBLE_EQ(Progress::fillFraction(60, c.seconds), c.fractionAsDuration);
}

// Fractions stay within 0 to 1: 60 s into a 0.9 s track is full, while a zero, negative or NaN
// length gives an empty bar. Infinity fills the bar as a position and empties it as a length.
INSTANTIATE_TEST_SUITE_P(Seconds, ProgressTable,
    ::testing::Values(
        ProgressCase{0, "0:00", 0, 0},
        ProgressCase{0.9, "0:00", 0.9 / track, 1},  // never rounded up; the bar already moves
        ProgressCase{59.99, "0:59", 59.99 / track, 1},
        ProgressCase{60, "1:00", 60 / track, 1},
        ProgressCase{225.4, "3:45", 1, 60 / track},
        ProgressCase{3725, "62:05", 1, 60 / 3725.0},  // no hours field; past the end stays full
        ProgressCase{7503, "125:03", 1, 60 / 7503.0},
        ProgressCase{twoTo63, "153722867280912930:07", 1, 60 / twoTo63},  // beyond 64 bits: the largest
        ProgressCase{1e300, "153722867280912930:07", 1, 60 / 1e300},
        ProgressCase{-0.0, "0:00", 0, 0},
        ProgressCase{-1, "0:00", 0, 0},
        ProgressCase{std::numeric_limits<double>::quiet_NaN(), "0:00", 0, 0},
        ProgressCase{std::numeric_limits<double>::infinity(), "0:00", 1, 0},
        ProgressCase{-std::numeric_limits<double>::infinity(), "0:00", 0, 0}));

}  // namespace
