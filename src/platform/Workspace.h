#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What Vellum needs of the desktop to find and open other applications. An application
// is named by its bundle identifier (its desktop-entry id on Linux; TIDAL's stands for
// every client that plays TIDAL). Called on the main thread; implementations answer
// without blocking on other processes.
class Workspace {
public:
    struct RunningApplication {
        int processIdentifier = 0;
        friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
    };

    virtual ~Workspace() = default;

    // The running instances of the application, in the desktop's order.
    virtual QList<RunningApplication> runningApplications(const QString& bundleIdentifier) const = 0;
    // Where the installed application is, when the desktop knows it.
    virtual std::optional<QString> applicationLocation(const QString& bundleIdentifier) const = 0;
    // Launches the application at `location`, or brings it forward; returns at once.
    virtual void openApplication(const QString& location) = 0;
    // Brings a running instance of the application forward; returns at once. False when
    // the desktop offers no way to (no instance known, nothing to raise).
    virtual bool bringForward(const QString& bundleIdentifier) = 0;
    // Opens a web address with the desktop's default handler; returns at once.
    virtual void openUrl(const QUrl& url) = 0;
};
