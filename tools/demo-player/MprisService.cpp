/*
 * Puts the player on the bus and relays its changes there. publish() registers the object,
 * connects the player's signals and takes the bus name last; from then on changes go out as D-Bus
 * signals, while clients' calls are answered by the MprisObject. m_connection doubles as the
 * published flag: the senders and withdraw() do nothing while it is empty.
 */
#include "MprisService.h"

#include "DemoPlayer.h"
#include "MprisNames.h"
#include "MprisObject.h"

#include <QDBusMessage>
#include <QDebug>

namespace
{

using MprisNames::objectPath;
using MprisNames::playerInterface;

} // namespace

// m_object is built from m_identity because the parameter has been moved from by then; this relies
// on m_identity being declared before m_object.
MprisService::MprisService(DemoPlayer* player, MprisIdentity identity, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_identity(std::move(identity))
    , m_object(new MprisObject(player, m_identity, this))
{
    connect(m_object, &MprisObject::raiseRequested, this, &MprisService::raiseRequested);
    connect(m_object, &MprisObject::quitRequested, this, &MprisService::quitRequested);
}

MprisService::~MprisService()
{
    withdraw();
}

bool MprisService::publish(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        qCritical().noquote() << "MPRIS: no connection to the bus:" << connection.lastError().message();
        return false;
    }
    if (!connection.registerVirtualObject(objectPath, m_object, QDBusConnection::SingleNode)) {
        qCritical().noquote() << "MPRIS: cannot register the object" << objectPath << "(is it taken?)";
        return false;
    }
    // Ready to announce changes before any client can see the name.
    m_connection = connection;
    connect(m_player, &DemoPlayer::propertiesChanged, this, &MprisService::sendPropertiesChanged, Qt::UniqueConnection);
    connect(m_player, &DemoPlayer::seeked, this, &MprisService::sendSeeked, Qt::UniqueConnection);
    if (!connection.registerService(busName())) {
        qCritical().noquote() << "MPRIS: cannot own the bus name" << busName() << "-"
                              << connection.lastError().message();
        // Undoes the steps above, so that m_connection is empty again and the destructor finds
        // nothing to withdraw.
        disconnect(m_player, nullptr, this, nullptr);
        connection.unregisterObject(objectPath);
        m_connection.reset();
        return false;
    }
    return true;
}

QString MprisService::busName() const
{
    return MprisNames::busNamePrefix + m_identity.instance;
}

void MprisService::sendPropertiesChanged(const QVariantMap& changed)
{
    const QVariantMap announced = m_object->announced(changed);
    if (!m_connection || announced.isEmpty())
        return;
    QDBusMessage signal
        = QDBusMessage::createSignal(objectPath, MprisNames::propertiesInterface, QStringLiteral("PropertiesChanged"));
    // The last argument names properties invalidated without a value; it stays empty because the
    // new values travel in the map.
    signal << playerInterface << announced << QStringList();
    m_connection->send(signal);
}

void MprisService::sendSeeked(qint64 positionMicroseconds)
{
    if (!m_connection)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(positionMicroseconds);
    m_connection->send(signal);
}

void MprisService::withdraw()
{
    if (!m_connection)
        return;
    // The name goes before the object, the reverse of publish(), so that no client finds the name
    // without its object. The player must still exist here, also when the destructor calls.
    disconnect(m_player, nullptr, this, nullptr);
    m_connection->unregisterService(busName());
    m_connection->unregisterObject(objectPath);
    m_connection.reset();
}
