#pragma once

#include <chrono>

// A pace for requests: up to `burst` at once, then one each `interval` as the bucket
// refills. Time is always the caller's, so that tests can give any. Kept as the moment
// the bucket is full again (the generic cell rate algorithm): no counter to drift, no
// timer of its own. Not thread-safe.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    struct Rate {
        int burst = 1;                        // taken at once from a full bucket; at least 1
        std::chrono::milliseconds interval{};  // for one token to come back; zero for no limit
    };
    // A pace that never holds anything back.
    static constexpr Rate unlimited{1, std::chrono::milliseconds(0)};

    // Starts full.
    TokenBucket(Rate rate, Clock::time_point now);

    // Takes a token and says true when one is there at `now`; else changes nothing.
    bool take(Clock::time_point now);
    // How long from `now` until take() succeeds; zero when it would now.
    std::chrono::milliseconds untilNext(Clock::time_point now) const;

private:
    Clock::duration interval() const;
    Clock::duration depth() const;  // what a full bucket holds, in time

    Rate m_rate;
    Clock::time_point m_fullAt;  // when the bucket is full again; in the past while it is
};
