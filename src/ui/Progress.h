#pragma once

#include <QString>

// The arithmetic of the progress bar and its time labels.
namespace Progress {

// Seconds as "minutes:seconds" ("%d:%02d"), fractions dropped, no hours field. Not a
// number, infinite or negative: "0:00". Never fails: from 2^63 seconds on, the largest
// 64-bit number of seconds is shown.
QString timeString(double seconds);

// How much of the bar is filled: position / duration clamped to [0, 1]; 0 when the
// duration is not positive or either value is not a number.
double fillFraction(double position, double duration);

}  // namespace Progress
