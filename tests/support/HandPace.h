#pragma once

#include "PressBursts.h"
#include "RepeatedCall.h"
#include "Wait.h"

#include <algorithm>
#include <chrono>

// A second press made by hand: a person sees the first one's effect and presses again, some
// 150 ms later at the soonest. A test that presses again the moment the effect shows may beat
// that by far on a fast machine (a whole round trip through a tray host, Vellum, the adapter
// and the player can take under 10 ms), and Vellum would rightly take its second press for
// a bounce of the first (PressBursts) or a host's repeat of one call (RepeatedCall).
inline constexpr std::chrono::milliseconds handPressGap =
    std::max(PressBursts::gap, RepeatedCall::window) + std::chrono::milliseconds(1);

// Waits, running the event loop, as long as a hand takes at the least to press again once it
// has seen its last press take effect. Counted from the effect, not from the first press:
// a loaded machine may hand the first press to Vellum late and the second at once.
inline void waitAsAHandWouldBeforePressingAgain()
{
    const auto handReady = std::chrono::steady_clock::now() + handPressGap;
    waitUntil([&] { return std::chrono::steady_clock::now() >= handReady; });
}

// Waits, running the event loop, as long as a hand holds a button down at the least.
inline void holdAsAHandWould()
{
    waitAsAHandWouldBeforePressingAgain();
}
