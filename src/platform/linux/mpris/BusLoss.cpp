/*
 * Subscribes to libdbus's local Disconnected signal; the sender stays empty, as no bus name is
 * asked for.
 */
#include "BusLoss.h"

#include <QString>

namespace BusLoss {

bool follow(QDBusConnection& bus, QObject* receiver, const char* slot)
{
    return bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), receiver, slot);
}

}  // namespace BusLoss
