#pragma once

#include <QJsonArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A real notification daemon on the test's display and bus: dunst, with a configuration of
// the test's own, printing each notification it takes in (its -print option). Read back
// through dunst's own tools: what it printed, and its history (dunstctl).
class NotificationDaemon {
public:
    // What dunst printed of a notification it took in.
    struct Notification {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QString icon;
        bool rawIcon = false;  // it came with image data
        QString desktopEntry;
    };

    NotificationDaemon();
    ~NotificationDaemon();

    // Starts dunst and waits until it owns the notification service; false (with the reason
    // printed) when dunst is missing or did not start.
    bool start();

    // Every notification taken in so far, in order (running the event loop to read them).
    QList<Notification> received();
    // The notifications it closed, as `dunstctl history` lists them (newest first).
    std::optional<QJsonArray> history();
    // Closes every notification it shows (`dunstctl close-all`), which moves them to the history.
    bool closeAll();

private:
    QTemporaryDir m_config;
    QProcess m_daemon;
    QByteArray m_printed;
};

// The Notify calls on the test's session bus, as dbus-monitor (eavesdropping on it) prints them.
class NotifyCallMonitor {
public:
    struct Call {
        uint replacesId = 0;
        QString summary;
        QString body;
        // The image-data hint's width, height, row stride, bits per sample and channels, when it came.
        std::optional<QList<int>> image;
    };

    ~NotifyCallMonitor();

    // Starts dbus-monitor and waits until it watches; false (with the reason printed) when not.
    bool start(const QString& busAddress);
    QList<Call> calls();

private:
    QProcess m_monitor;
    QByteArray m_printed;
};
