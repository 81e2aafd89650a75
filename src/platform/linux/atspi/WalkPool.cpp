#include "WalkPool.h"

WalkPool::WalkPool(std::function<Clock::time_point()> now)
    : m_stalePresses(QStringLiteral("press that waited too long for TIDAL"),
        QStringLiteral("presses that waited too long for TIDAL"))
    , m_now(now ? std::move(now) : std::function<Clock::time_point()>(Clock::now))
{
    m_pool.setMaxThreadCount(pressThreads);
}

WalkPool::~WalkPool()
{
    m_pool.waitForDone();
}

void WalkPool::start(std::function<void()> walk)
{
    if (!walk)
        return;
    const Clock::time_point made = m_now();
    // The clock goes with the walk, so that the pool thread reads nothing of the pool's but
    // the report, which counts from any thread.
    m_pool.start([walk = std::move(walk), now = m_now, made, stale = &m_stalePresses] {
        if (now() - made > stalePressAge)
            stale->dropped();
        else
            walk();
    });
}

bool WalkPool::waitForWalks(std::chrono::milliseconds timeout)
{
    return m_pool.waitForDone(int(timeout.count()));
}
