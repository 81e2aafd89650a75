#include "WalkPool.h"

#include "StandardErrorCapture.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clock that moves only when the test moves it; read on any thread.
class ManualClock {
public:
    using Clock = WalkPool::Clock;

    Clock::time_point now() const { return Clock::time_point(Clock::duration(m_ticks.load())); }
    void advance(std::chrono::milliseconds by) { m_ticks += std::chrono::duration_cast<Clock::duration>(by).count(); }

private:
    std::atomic<Clock::rep> m_ticks{0};
};

// Walks into a TIDAL that may hang: each is recorded with its thread, and while held it
// waits, as a walk waits on an application that does not answer.
class Walks {
public:
    std::function<void()> walk(std::string name)
    {
        return [this, name = std::move(name)] {
            std::unique_lock lock(m_mutex);
            m_walked.push_back(name);
            m_threads.insert(QThread::currentThread());
            ++m_inside;
            m_mostInside = std::max(m_mostInside, m_inside);
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            --m_inside;
        };
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Waits until `count` walks are inside at once, at most `timeout`.
    bool waitForInside(int count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_inside >= count; });
    }

    std::vector<std::string> walked() const
    {
        std::lock_guard lock(m_mutex);
        return m_walked;
    }
    std::set<QThread*> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    int mostInside() const
    {
        std::lock_guard lock(m_mutex);
        return m_mostInside;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_inside = 0;
    int m_mostInside = 0;
    std::vector<std::string> m_walked;
    std::set<QThread*> m_threads;
};

TEST(WalkPoolTest, WalksRunOffTheMainThreadAFewAtATimeAndAllComplete)
{
    Walks walks;
    WalkPool pool;
    walks.hold();
    constexpr int count = 20;
    for (int i = 0; i < count; ++i)
        pool.start(walks.walk("walk"));
    ASSERT_TRUE(walks.waitForInside(WalkPool::pressThreads));
    walks.release();
    ASSERT_TRUE(pool.waitForWalks(10s));

    EXPECT_EQ(walks.walked().size(), std::size_t(count));
    EXPECT_EQ(walks.mostInside(), WalkPool::pressThreads);
    EXPECT_EQ(walks.threads().count(QCoreApplication::instance()->thread()), 0u);
}

TEST(WalkPoolTest, PressesThatWaitedTooLongBehindAHungTidalAreDropped)
{
    Walks walks;
    auto clock = std::make_shared<ManualClock>();
    WalkPool pool([clock] { return clock->now(); });

    // TIDAL hangs on the presses that took every press thread.
    walks.hold();
    for (int i = 0; i < WalkPool::pressThreads; ++i)
        pool.start(walks.walk("Next"));
    ASSERT_TRUE(walks.waitForInside(WalkPool::pressThreads));

    StandardErrorCapture standardError;
    constexpr int stale = 50;
    for (int i = 0; i < stale; ++i)
        pool.start(walks.walk("Previous"));
    clock->advance(WalkPool::stalePressAge / 2);
    pool.start(walks.walk("Shuffle"));
    clock->advance(WalkPool::stalePressAge / 2 + 1ms);
    walks.release();
    ASSERT_TRUE(pool.waitForWalks(10s));

    // "Previous" waited just past the bound; "Shuffle" half as long.
    std::vector<std::string> walked = walks.walked();
    std::sort(walked.begin(), walked.end());
    std::vector<std::string> expected(std::size_t(WalkPool::pressThreads), "Next");
    expected.push_back("Shuffle");
    EXPECT_EQ(walked, expected);
    // One line tells of them all.
    EXPECT_TRUE(waitUntil([&] { return standardError.soFar().contains(u'\n'); }));
    EXPECT_EQ(standardError.text().toStdString(),
        QStringLiteral("Vellum: dropped %1 presses that waited too long for TIDAL in the last second\n")
            .arg(stale)
            .toStdString());

    // A press made now goes out at once.
    pool.start(walks.walk("Repeat"));
    ASSERT_TRUE(pool.waitForWalks(10s));
    EXPECT_EQ(walks.walked().size(), expected.size() + 1);
    EXPECT_EQ(walks.walked().back(), "Repeat");
}

}  // namespace
