#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon started on a socket in a private runtime
// directory. While it lives, this process's DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR
// point at it, so children started afterwards (and QDBusConnection::sessionBus(), when
// first used afterwards) talk to it and never to the user's desktop.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString runtimeDirectory() const { return m_runtime.path(); }
    qint64 processId() const { return m_daemon.processId(); }

    // A new connection of its own to the bus (a separate client, with its own unique name).
    QDBusConnection connect(const QString& connectionName) const;

    // Ends the daemon at once, as a crash or the end of a session does.
    void kill();

private:
    QTemporaryDir m_runtime;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previousAddress;
    QByteArray m_previousRuntime;
};
