/*
 * Keeps a copy of one player's D-Bus properties in m_state and sends calls to that player. The
 * constructor and the property signals lead to read(), which asks for a whole interface at once;
 * readEnded() applies the reply to m_state and emits changed(). A seek signal updates the position
 * directly, without a read. Outgoing commands leave m_state alone: what they change in the player
 * comes back through the signals.
 */
#include "MprisPlayer.h"

#include "MprisNames.h"
#include "PlayerProperties.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>

namespace {

// Properties whose changes show in the payload or in what commands do; a change of any
// other (volume, the other capabilities) is not worth a read.
bool mattersToPayload(const QVariantMap& changedProperties, const QStringList& invalidated)
{
    static const QStringList watched{QStringLiteral("Metadata"), QStringLiteral("PlaybackStatus"), QStringLiteral("Rate"),
                                     QStringLiteral("Shuffle"), QStringLiteral("LoopStatus"), QStringLiteral("Position"),
                                     QStringLiteral("CanSeek")};
    // An invalidated property comes as a name without its value. That is enough here, since the
    // change only triggers a read and the values announced are not used.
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
    // Subscribed before the first reads, so that a change made while those are on their way still
    // leads to another read.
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
    // change just made in the player may not have reached yet.
    callWithPropertiesNow([this, command](const QVariantMap& properties) {
        // Read into a local, so that m_state goes on changing only through reads and seeks.
        PlayerSettings fresh;
        readPlayerSettings(fresh, properties);
        return commandMessage(command, m_state.busName, fresh);
    });
}

void MprisPlayer::seek(const SeekRequest& request)
{
    // The request is captured by value because the reply arrives after this method has returned.
    callWithPropertiesNow([this, request](const QVariantMap& properties) {
        return seekMessage(request, m_state.busName, properties);
    });
}

void MprisPlayer::callWithPropertiesNow(std::function<std::optional<QDBusMessage>(const QVariantMap&)> callFor)
{
    // All properties are read, not the one needed: some players answer a Get of a property
    // they lack with a made-up value.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(playerPropertiesRequest(m_state.busName), MprisNames::callTimeoutMs), this);
    // The watcher is a child of this object, which is also the connection's context: if the player
    // is destroyed first, the lambda does not run on a dead object.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, callFor = std::move(callFor)] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        // On an error or a timeout nothing is sent, rather than a call built from old values.
        if (!reply.isValid())
            return;
        if (const std::optional<QDBusMessage> message = callFor(reply.value()))
            m_bus.asyncCall(*message, MprisNames::callTimeoutMs);
    });
}

void MprisPlayer::onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
                                      const QStringList& invalidated)
{
    if (interface == MprisNames::rootInterface) {
        read(MprisNames::rootInterface);
    } else if (interface == MprisNames::playerInterface && mattersToPayload(changedProperties, invalidated)) {
        // Emitted at the announcement, not at the reply, so that listeners can count their delay
        // from the change itself.
        emit changeAnnounced();
        read(MprisNames::playerInterface);
    }
}

void MprisPlayer::onSeeked(qlonglong positionMicroseconds)
{
    // Position and clock are stored as a pair, from which playerPayload extrapolates: 30000000
    // microseconds read at 10000 ms, at rate 1, give 32 s at 12000 ms.
    m_state.positionMicroseconds = positionMicroseconds;
    m_state.positionReadAtMs = QDateTime::currentMSecsSinceEpoch();
    ++m_seekCount;
    emit changed();
}

void MprisPlayer::read(const QString& interface)
{
    Reads& reads = readsOf(interface);
    // Three changes during one read set the same flag three times and cost one further read, which
    // starts when this one ends.
    if (reads.underWay) {
        reads.again = true;
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(m_state.busName, MprisNames::objectPath,
                                                          MprisNames::propertiesInterface, QStringLiteral("GetAll"));
    message << interface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, MprisNames::callTimeoutMs), this);
    reads.underWay = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, interface] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        // A failed read ends like any other, with an empty map. Otherwise underWay would stay set,
        // later reads of this interface would not start, and isReady() could stay false.
        readEnded(interface, reply.isValid() ? reply.value() : QVariantMap{});
    });
}

void MprisPlayer::readEnded(const QString& interface, const QVariantMap& properties)
{
    Reads& reads = readsOf(interface);
    reads.underWay = false;
    reads.ended = true;
    if (interface == MprisNames::rootInterface)
        applyRootProperties(m_state, properties);
    else
        applyPlayerProperties(m_state, properties, QDateTime::currentMSecsSinceEpoch());
    // The flags are cleared before read() is called, which would otherwise only set `again`. The
    // new read starts before changed() is emitted, so a listener that asks isReading() sees that
    // the state is still on its way.
    if (reads.again) {
        reads.again = false;
        read(interface);
    }
    emit changed();
}

MprisPlayer::Reads& MprisPlayer::readsOf(const QString& interface)
{
    return interface == MprisNames::rootInterface ? m_rootRead : m_playerRead;
}
