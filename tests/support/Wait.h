#pragma once

#include <QtTest/QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Waits, running the event loop, until `done()` holds or `timeout` passes.
template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return QTest::qWaitFor(done, int(timeout.count()));
}

// Collects values handed over on any thread; a test waits for a number of them.
template <typename T>
class Collector {
public:
    void add(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_values.push_back(std::move(value));
        }
        m_changed.notify_all();
    }

    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_values.size() >= count; });
    }

    std::vector<T> values() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<T> m_values;
};
