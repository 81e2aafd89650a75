#include "MprisService.h"

#include "DemoPlayer.h"
#include "MprisAdaptors.h"
#include "MprisNames.h"

#include <QDBusMessage>
#include <QDebug>

namespace {

using MprisNames::objectPath;
using MprisNames::playerInterface;

}  // namespace

MprisService::MprisService(DemoPlayer* player, MprisIdentity identity, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_identity(std::move(identity))
    , m_rootAdaptor(new MprisRootAdaptor(player, this, m_identity))
    , m_playerAdaptor(new MprisPlayerAdaptor(player))
{
}

MprisService::~MprisService()
{
    withdraw();
    delete m_rootAdaptor;
    delete m_playerAdaptor;
}

bool MprisService::publish(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        qCritical().noquote() << "MPRIS: no connection to the bus:" << connection.lastError().message();
        return false;
    }
    if (!connection.registerObject(objectPath, m_player, QDBusConnection::ExportAdaptors)) {
        qCritical().noquote() << "MPRIS: cannot register the object" << objectPath << "(is it taken?)";
        return false;
    }
    // Ready to announce changes before any client can see the name.
    m_connection = connection;
    connect(m_player, &DemoPlayer::propertiesChanged, this, &MprisService::sendPropertiesChanged,
        Qt::UniqueConnection);
    if (!connection.registerService(busName())) {
        qCritical().noquote() << "MPRIS: cannot own the bus name" << busName() << "-"
                              << connection.lastError().message();
        disconnect(m_player, &DemoPlayer::propertiesChanged, this, &MprisService::sendPropertiesChanged);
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
    if (!m_connection)
        return;
    // QtDBus does not emit PropertiesChanged for adaptor properties.
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    m_connection->send(signal);
}

void MprisService::withdraw()
{
    if (!m_connection)
        return;
    m_connection->unregisterService(busName());
    m_connection->unregisterObject(objectPath);
    m_connection.reset();
}
