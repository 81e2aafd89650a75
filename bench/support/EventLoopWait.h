#pragma once

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

// Runs the event loop until `done()` holds or `timeout` passes; `done()` is checked each
// time the loop has handled what was pending and is about to sleep. Unlike the tests'
// waitUntil, it never sleeps between checks, so events are handled the moment they come
// and the latencies measured are the application's own.
template <typename Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(timeout);
    loop.exec();
    return done();
}

// Runs the event loop for `span`.
inline void runFor(std::chrono::milliseconds span)
{
    runUntil([] { return false; }, span);
}
