#pragma once

#include <QtGlobal>

// How long a track can be, for every form a length or a position takes on its way between
// a player and the panel: microseconds in MPRIS's 64-bit integers, the decimal seconds the
// adapter takes on its command line, seconds in a double, and "minutes:seconds" under the
// progress bar. A player may report any 64-bit length; one past the maximum is no length
// at all, and a position to move to is brought within it before it is converted.
namespace TrackTime {

// A week: longer than any track, mix or audiobook a player plays as one item, and far
// within every form above (a signed 64-bit count of microseconds reaches some 292,000
// years; six digits before the point in the adapter's decimal seconds; "10080:00" under
// the bar).
inline constexpr qint64 maximumSeconds = 7 * 24 * 60 * 60;
inline constexpr qint64 maximumMicroseconds = maximumSeconds * 1'000'000;

// Whether `seconds` can be a track's length or a position in one: no more than the
// maximum. Not a number cannot.
bool isWithinMaximum(double seconds);

// `seconds` brought within 0 and the maximum, for a position to move to; not a number is 0.
double clamped(double seconds);

// clamped(seconds) in whole microseconds, which always fit in 64 bits.
qint64 microseconds(double seconds);

}  // namespace TrackTime
