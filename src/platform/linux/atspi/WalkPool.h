#pragma once

#include "DroppedInputReport.h"

#include <QThreadPool>

#include <chrono>
#include <functional>

// The threads menu walks run on. A walk waits on another application, so it never runs on
// the main thread, and at most `pressThreads` run at once: a hung TIDAL holds a few of
// these for a timeout each and never the threads other work needs. A walk that waited
// longer than `stalePressAge` for its thread (behind walks into a hung TIDAL) is dropped,
// not carried out late; standard error tells how many, once a second.
class WalkPool {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int pressThreads = 4;
    static constexpr std::chrono::milliseconds stalePressAge{2000};

    // `now` is the clock walks are stamped and aged by: the steady clock, or a test's own.
    explicit WalkPool(std::function<Clock::time_point()> now = Clock::now);
    // Waits for the walks started to end.
    ~WalkPool();

    // Main thread; returns at once.
    void start(std::function<void()> walk);

    // Waits until the walks started so far have ended, at most `timeout`; whether they did.
    // For tests and an orderly shutdown.
    bool waitForWalks(std::chrono::milliseconds timeout);

private:
    // Made first, so that it outlives the threads that count into it.
    DroppedInputReport m_stalePresses;
    const std::function<Clock::time_point()> m_now;
    QThreadPool m_pool;
};
