#include "MprisPlayer.h"

#include "DBusValues.h"
#include "MprisNames.h"
#include "PlayerProperties.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>

namespace {

// Properties whose changes show in the payload or in what commands do; a change of any
// other (volume, capabilities) is not worth a read.
bool mattersToPayload(const QVariantMap& changedProperties, const QStringList& invalidated)
{
    static const QStringList watched{QStringLiteral("Metadata"), QStringLiteral("PlaybackStatus"), QStringLiteral("Rate"),
                                     QStringLiteral("Shuffle"), QStringLiteral("LoopStatus"), QStringLiteral("Position")};
    for (const QString& name : watched) {
        if (changedProperties.contains(name) || invalidated.contains(name))
            return true;
    }
    return false;
}

}  // namespace

MprisPlayer::MprisPlayer(QDBusConnection bus, const QString& busName, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    m_state.busName = busName;
    m_bus.connect(busName, MprisNames::objectPath, MprisNames::propertiesInterface, QStringLiteral("PropertiesChanged"),
                  this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(busName, MprisNames::objectPath, MprisNames::playerInterface, QStringLiteral("Seeked"), this,
                  SLOT(onSeeked(qlonglong)));
    read(MprisNames::rootInterface);
    read(MprisNames::playerInterface);
}

void MprisPlayer::perform(PlayerCommand command)
{
    // Fire and forget: the player's answer changes nothing here; its property changes
    // arrive as signals.
    if (!flipsASetting(command)) {
        if (const std::optional<QDBusMessage> message = commandMessage(command, m_state.busName, m_state.settings))
            m_bus.asyncCall(*message, MprisNames::callTimeoutMs);
        return;
    }
    // Flipping a setting starts from its value now, not from the last one read, which a
    // change just made in the player may not have reached yet. All properties are read,
    // not the one: some players answer a Get of a property they lack with a made-up value.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(playerPropertiesRequest(m_state.busName), MprisNames::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, command] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (!reply.isValid())
            return;
        PlayerSettings fresh;
        readPlayerSettings(fresh, reply.value());
        if (const std::optional<QDBusMessage> message = commandMessage(command, m_state.busName, fresh))
            m_bus.asyncCall(*message, MprisNames::callTimeoutMs);
    });
}

void MprisPlayer::onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
                                      const QStringList& invalidated)
{
    if (interface == MprisNames::rootInterface) {
        read(MprisNames::rootInterface);
    } else if (interface == MprisNames::playerInterface && mattersToPayload(changedProperties, invalidated)) {
        emit changeAnnounced();
        read(MprisNames::playerInterface);
    }
}

void MprisPlayer::onSeeked(qlonglong positionMicroseconds)
{
    m_state.positionMicroseconds = positionMicroseconds;
    m_state.positionReadAtMs = QDateTime::currentMSecsSinceEpoch();
    ++m_seekCount;
    emit changed();
}

void MprisPlayer::read(const QString& interface)
{
    const bool isPlayer = interface == MprisNames::playerInterface;
    if (isPlayer && m_playerReadPending) {
        m_playerReadAgain = true;
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(m_state.busName, MprisNames::objectPath,
                                                          MprisNames::propertiesInterface, QStringLiteral("GetAll"));
    message << interface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, MprisNames::callTimeoutMs), this);
    ++m_pendingReads;
    if (isPlayer)
        m_playerReadPending = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, interface] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        readEnded(interface, reply.isValid() ? reply.value() : QVariantMap{});
    });
}

void MprisPlayer::readEnded(const QString& interface, const QVariantMap& properties)
{
    --m_pendingReads;
    if (interface == MprisNames::rootInterface) {
        const QVariant entry = DBusValues::plain(properties.value(QStringLiteral("DesktopEntry")));
        if (entry.metaType().id() == QMetaType::QString)
            m_state.desktopEntry = entry.toString();
    } else {
        m_playerReadPending = false;
        applyPlayerProperties(m_state, properties, QDateTime::currentMSecsSinceEpoch());
        if (m_playerReadAgain) {
            m_playerReadAgain = false;
            read(MprisNames::playerInterface);
        }
    }
    if (m_pendingReads == 0)
        m_ready = true;
    emit changed();
}
