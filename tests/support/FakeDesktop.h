#pragma once

// In-memory desktop services for unit tests of the logic above them: a way to reach TIDAL
// that records what it was asked to press, a workspace with a fixed answer, and a start at
// login switch kept in memory.

#include "StartAtLogin.h"
#include "TidalRemote.h"
#include "Workspace.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// A way to reach TIDAL whose readiness the test sets. Its presses run where the caller runs
// the work it hands out and are recorded, with their threads, as "<name>:<first item title>@<pid>".
// While held, a press is recorded and then waits until released, as in a hung TIDAL.
class FakeTidalRemote final : public TidalRemote {
public:
    explicit FakeTidalRemote(QString name = QStringLiteral("remote"))
        : m_name(std::move(name))
    {
    }

    Readiness readinessNow = Readiness::unavailable;  // main thread
    bool seeks = false;                               // whether it can move the position
    bool hasVolume = false;                           // whether it can change the volume
    int consentRequests = 0;                          // main thread

    Readiness readiness() const override { return readinessNow; }
    void requestConsent() override { ++consentRequests; }
    std::function<void()> press(const Press& press) override
    {
        return [this, press] {
            std::unique_lock lock(m_mutex);
            m_presses.push_back(m_name + u':' + press.itemTitles.value(0) + u'@' + QString::number(press.processIdentifier));
            m_threads.insert(QThread::currentThread());
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            --m_waiting;
        };
    }

    // Recorded as "<name>:seek <position> <track id>@<pid>".
    std::function<void()> seek(const Seek& seek) override
    {
        if (!seeks)
            return {};
        return [this, seek] {
            std::lock_guard lock(m_mutex);
            m_presses.push_back(m_name + QStringLiteral(":seek ") + QString::number(seek.position) + u' ' + seek.trackId + u'@'
                                + QString::number(seek.processIdentifier));
            m_changed.notify_all();
        };
    }

    // Recorded as "<name>:volume <step>@<pid>".
    std::function<void()> changeVolume(const VolumeChange& change) override
    {
        if (!hasVolume)
            return {};
        return [this, change] {
            std::lock_guard lock(m_mutex);
            m_presses.push_back(m_name + QStringLiteral(":volume ") + QString::number(change.step) + u'@'
                                + QString::number(change.processIdentifier));
            m_changed.notify_all();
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
    // Waits until `count` presses are inside the remote at once, at most `timeout`.
    bool waitForPressesInside(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_waiting >= count; });
    }

    std::vector<QString> presses() const
    {
        std::lock_guard lock(m_mutex);
        return m_presses;
    }
    std::set<QThread*> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    const QString m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::size_t m_waiting = 0;
    std::vector<QString> m_presses;
    std::set<QThread*> m_threads;
};

class FakeWorkspace final : public Workspace {
public:
    std::map<QString, QList<RunningApplication>> running;
    std::map<QString, QString> locations;
    QStringList openedApplications;
    QStringList broughtForward;
    bool canBringForward = true;
    QList<QUrl> openedUrls;

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) const override
    {
        const auto found = running.find(bundleIdentifier);
        return found == running.end() ? QList<RunningApplication>{} : found->second;
    }
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override
    {
        const auto found = locations.find(bundleIdentifier);
        return found == locations.end() ? std::nullopt : std::optional(found->second);
    }
    void openApplication(const QString& location) override { openedApplications << location; }
    bool bringForward(const QString& bundleIdentifier) override
    {
        if (canBringForward)
            broughtForward << bundleIdentifier;
        return canBringForward;
    }
    void openUrl(const QUrl& url) override { openedUrls << url; }
};

class FakeStartAtLogin final : public StartAtLogin {
public:
    bool on = false;
    bool changes = true;  // false: every change fails, as in a folder that cannot be written
    std::vector<bool> requests;

    bool isOn() const override { return on; }
    bool setOn(bool wanted) override
    {
        requests.push_back(wanted);
        if (changes)
            on = wanted;
        return changes;
    }
};
