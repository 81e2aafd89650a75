#pragma once

#include "VellumIdentity.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// One running copy per desktop session: the first to own a well-known name on the
// session bus runs, later ones find it taken and ask it to show itself instead.
namespace SingleInstance {

inline const QString busName = VellumIdentity::applicationId;
// Where the running copy answers org.freedesktop.Application, as desktops expect of an
// application with that bus name.
inline const QString objectPath = QStringLiteral("/app/vellum/Vellum");

enum class Claim {
    owned,         // this process is the session's instance
    alreadyTaken,  // another process owns the name
    noBus,         // no session bus: nothing to check against, so this process runs
};

// Asks the bus for the name, without queueing behind its owner. Blocks until the bus
// answers; called once, before the application starts anything else.
Claim claim(QDBusConnection bus = QDBusConnection::sessionBus(), const QString& name = busName);

// Asks the copy that owns `name` to show itself (its Activate); whether it answered. Blocks
// for a few seconds at most: for a start that is about to leave.
bool activateRunning(QDBusConnection bus = QDBusConnection::sessionBus(), const QString& name = busName);

// The running copy's side: org.freedesktop.Application's Activate at `objectPath` calls
// `activate`. Main thread.
class Activation : public QObject {
    Q_OBJECT

public:
    Activation(QDBusConnection bus, std::function<void()> activate, QObject* parent = nullptr);
    ~Activation() override;

private:
    QDBusConnection m_bus;
};

}  // namespace SingleInstance
