#pragma once

// In-memory desktop services for unit tests of the logic above them: a way to reach TIDAL
// that records what it was asked to press, a workspace with a fixed answer, and a start at
// login switch kept in memory.

#include "StartAtLogin.h"
#include "TidalRemote.h"
#include "Workspace.h"

#include <QCoreApplication>

#include <map>
#include <vector>

// A way to reach TIDAL whose readiness the test sets. What it is handed is recorded as it
// is handed, on the main thread, as "<name>:<first item title>@<pid>"; a volume change ends
// a turn of the event loop later, as an asynchronous one does.
class FakeTidalRemote final : public TidalRemote {
public:
    explicit FakeTidalRemote(QString name = QStringLiteral("remote"))
        : m_name(std::move(name))
    {
    }

    Readiness readinessNow = Readiness::unavailable;
    bool seeks = false;      // whether it can move the position
    bool hasVolume = false;  // whether it can change the volume
    int consentRequests = 0;

    Readiness readiness() const override { return readinessNow; }
    void requestConsent() override { ++consentRequests; }
    void press(const Press& press) override
    {
        m_presses.push_back(
            m_name + u':' + press.itemTitles.value(0) + u'@' + QString::number(press.processIdentifier));
    }

    // Recorded as "<name>:seek <position> <track id>@<pid>".
    bool seek(const Seek& seek) override
    {
        if (!seeks)
            return false;
        m_presses.push_back(m_name + QStringLiteral(":seek ") + QString::number(seek.position) + u' ' + seek.trackId
            + u'@' + QString::number(seek.processIdentifier));
        return true;
    }

    // Recorded as "<name>:volume <step>@<pid>".
    bool changeVolume(const VolumeChange& change, std::function<void()> ended) override
    {
        if (!hasVolume)
            return false;
        m_presses.push_back(m_name + QStringLiteral(":volume ") + QString::number(change.step) + u'@'
            + QString::number(change.processIdentifier));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ended = std::move(ended)] {
                if (ended)
                    ended();
            },
            Qt::QueuedConnection);
        return true;
    }

    const std::vector<QString>& presses() const { return m_presses; }

private:
    const QString m_name;
    std::vector<QString> m_presses;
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
