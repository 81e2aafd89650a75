#pragma once

#include <QDBusConnection>
#include <QString>

// One running copy per desktop session: the first to own a well-known name on the
// session bus runs, later ones find it taken.
namespace SingleInstance {

inline const QString busName = QStringLiteral("app.vellum.Vellum");

enum class Claim {
    owned,         // this process is the session's instance
    alreadyTaken,  // another process owns the name
    noBus,         // no session bus: nothing to check against, so this process runs
};

// Asks the bus for the name, without queueing behind its owner. Blocks until the bus
// answers; called once, before the application starts anything else.
Claim claim(QDBusConnection bus = QDBusConnection::sessionBus(), const QString& name = busName);

}  // namespace SingleInstance
