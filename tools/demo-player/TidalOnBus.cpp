/*
 * Asks each MPRIS player on the bus for its DesktopEntry, one blocking call at a time, and returns
 * the first that the identities match. No connection, a failed name listing and no match all give
 * nullopt.
 */
#include "TidalOnBus.h"

#include "MprisNames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

std::optional<QString> tidalPlayerOnBus(QDBusConnection bus, const TidalIdentities& identities)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return std::nullopt;
    for (const QString& name : names.value()) {
        if (!MprisNames::isPlayerBusName(name))
            continue;
        QDBusMessage get = QDBusMessage::createMethodCall(name, MprisNames::objectPath,
            MprisNames::propertiesInterface, QStringLiteral("Get"));
        get << MprisNames::rootInterface << QStringLiteral("DesktopEntry");
        const QDBusReply<QDBusVariant> entry = bus.call(get, QDBus::Block, MprisNames::callTimeoutMs);
        const QVariant value = entry.isValid() ? entry.value().variant() : QVariant();
        // A failed call or a value that is not a string becomes an empty entry, leaving the bus
        // name to match on; toString() alone would also convert numbers.
        const QString desktopEntry = value.metaType().id() == QMetaType::QString ? value.toString() : QString();
        if (identities.matchesPlayer(desktopEntry, name))
            return name;
    }
    return std::nullopt;
}
