#pragma once

#include "PressBursts.h"
#include "Wait.h"

// A second press made by hand: a person sees the first one's effect and presses again, some
// 150 ms later at the soonest. A test that presses the moment the effect shows may beat
// Vellum's press-burst gap on a fast machine (a whole round trip through the adapter and a
// tray host can take under 30 ms), and its second press would rightly count as a bounce of
// the first. Waits, running the event loop, until the gap has passed since `firstPress`.
inline void waitForASecondPressByHand(PressBursts::Clock::time_point firstPress)
{
    const PressBursts::Clock::time_point handReady = firstPress + PressBursts::gap + std::chrono::milliseconds(1);
    waitUntil([&] { return PressBursts::Clock::now() >= handReady; });
}
