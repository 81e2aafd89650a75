/*
 * Checks InternetDateTime::parse against a table of texts, each paired with the seconds since 1970
 * it must give, or with nullopt where the text must be refused. One parameterised test runs once
 * for each row, so a new case needs a new row and no new code.
 */
#include "InternetDateTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct TimestampCase {
    const char* text;
    // Negative before 1970-01-01T00:00:00Z. A refusal is nullopt and not 0, because 0 is the valid
    // result for the epoch itself.
    std::optional<double> seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimestampCase; without it a failing row would be shown as raw bytes.
void PrintTo(const TimestampCase& c, std::ostream* os)
{
    *os << c.text;
}

class InternetDateTimeTest : public testing::TestWithParam<TimestampCase> {};

TEST_P(InternetDateTimeTest, ParsesOnlyTheStrictForm)
{
    // Two optionals are equal when both are empty or both hold equal values, so one comparison
    // serves accepted and refused rows alike.
    EXPECT_EQ(InternetDateTime::parse(GetParam().text), GetParam().seconds) << GetParam().text;
}

// 19783 days of 86400 seconds make 1709251200, and ten hours add 36000.
constexpr double march1st2024at10 = 1709287200;

// An offset is taken away from the local time: 12:00 at +02:00 and 04:30 at -05:30 both come to
// 10:00 UTC. In the last row the literal is split after \x92 because a hex escape runs on over
// every hex digit that follows, and would swallow the "02" of the offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternetDateTimeTest,
    testing::Values(
        // Accepted; offsets that name the same moment give the same value.
        TimestampCase{"1970-01-01T00:00:00Z", 0},
        TimestampCase{"2024-03-01T10:00:00Z", march1st2024at10},
        TimestampCase{"2024-03-01T12:00:00+02:00", march1st2024at10},
        TimestampCase{"2024-03-01T04:30:00-05:30", march1st2024at10},
        TimestampCase{"2024-03-01T10:00:00+00:00", march1st2024at10},
        TimestampCase{"1969-12-31T23:59:59Z", -1},
        TimestampCase{"2024-02-29T00:00:00Z", 1709164800},  // leap year
        TimestampCase{"2000-02-29T00:00:00Z", 951782400},   // divisible by 400
        TimestampCase{"9999-12-31T23:59:59Z", 253402300799},
        // Refused: fractions, other shapes, lower case, impossible calendar values.
        TimestampCase{"2024-03-01T10:00:00.250Z", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00.0Z", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00", std::nullopt},
        TimestampCase{"2024-03-01t10:00:00Z", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00z", std::nullopt},
        TimestampCase{"2024-03-01 10:00:00Z", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00+0200", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00+02", std::nullopt},
        TimestampCase{"2024-03-01T10:00Z", std::nullopt},
        TimestampCase{"2024-3-01T10:00:00Z", std::nullopt},
        TimestampCase{"+2024-03-01T10:00:00Z", std::nullopt},
        TimestampCase{" 2024-03-01T10:00:00Z", std::nullopt},
        TimestampCase{"2024-03-01T10:00:00Z ", std::nullopt},
        TimestampCase{"2024-03-01", std::nullopt},
        TimestampCase{"", std::nullopt},
        TimestampCase{"1709287200", std::nullopt},
        TimestampCase{"2023-02-29T00:00:00Z", std::nullopt},
        TimestampCase{"1900-02-29T00:00:00Z", std::nullopt},
        TimestampCase{"2024-04-31T00:00:00Z", std::nullopt},
        TimestampCase{"2024-13-01T00:00:00Z", std::nullopt},
        TimestampCase{"2024-00-01T00:00:00Z", std::nullopt},
        TimestampCase{"2024-01-00T00:00:00Z", std::nullopt},
        TimestampCase{"2024-01-32T00:00:00Z", std::nullopt},
        TimestampCase{"2024-01-01T24:00:00Z", std::nullopt},
        TimestampCase{"2024-01-01T23:60:00Z", std::nullopt},
        TimestampCase{"2024-01-01T23:59:60Z", std::nullopt},
        TimestampCase{"2024-01-01T10:00:00+24:00", std::nullopt},
        TimestampCase{"2024-01-01T10:00:00+02:60", std::nullopt},
        TimestampCase{"2024-01-01T10:00:00\xE2\x88\x92" "02:00", std::nullopt}));  // a Unicode minus

}  // namespace
