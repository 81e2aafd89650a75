/*
 * Carries commands to TIDAL's current MPRIS player by asynchronous D-Bus calls. A plain command is
 * sent directly, while toggles, seeks and volume changes go through callWithProperties(), which
 * reads the player's properties, lets a small function build the message from them and passes it
 * to send(). Replies are tied to m_answers, so they end with the remote.
 */
#include "MprisTidalRemote.h"

#include "MprisApplications.h"
#include "MprisNames.h"
#include "PlayerCalls.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

MprisTidalRemote::MprisTidalRemote(QDBusConnection sessionBus, std::shared_ptr<const MprisApplications> players)
    : m_bus(std::move(sessionBus))
    , m_players(std::move(players))
{
}

MprisTidalRemote::~MprisTidalRemote() = default;

TidalRemote::Readiness MprisTidalRemote::readiness() const
{
    // Without a players object, as without a TIDAL player, the way counts as unavailable.
    return m_players && m_players->tidalPlayer() ? Readiness::ready : Readiness::unavailable;
}

void MprisTidalRemote::press(const Press& press)
{
    const PlayerCommand command = press.command;
    // A command that flips nothing does not depend on the player's state, so it is spared the read
    // and built with empty settings.
    if (!flipsASetting(command)) {
        const std::optional<QString> player = m_players ? m_players->tidalPlayer() : std::nullopt;
        if (const std::optional<QDBusMessage> message = player ? commandMessage(command, *player, {}) : std::nullopt)
            send(*message, {});
        return;
    }
    // The settings now, read whole: some players answer a Get of a property they lack with
    // a made-up value.
    callWithProperties([command](const QString& busName, const QVariantMap& properties) {
        PlayerSettings settings;
        readPlayerSettings(settings, properties);
        return commandMessage(command, busName, settings);
    });
}

bool MprisTidalRemote::seek(const Seek& seek)
{
    // The track and position now, not as the record had them.
    return callWithProperties([request = SeekRequest{seek.position, seek.trackId}](const QString& busName,
                                  const QVariantMap& properties) { return seekMessage(request, busName, properties); });
}

bool MprisTidalRemote::changeVolume(const VolumeChange& change, std::function<void()> ended)
{
    // From the volume the last change left: the store's VolumeChanges starts a change only
    // once the last one is over.
    return callWithProperties([step = change.step](const QString& busName,
                                  const QVariantMap& properties) { return volumeMessage(step, busName, properties); },
        std::move(ended));
}

bool MprisTidalRemote::callWithProperties(MakeCall make, std::function<void()> ended)
{
    const std::optional<QString> player = m_players ? m_players->tidalPlayer() : std::nullopt;
    // `ended` is not called here: false tells the caller that nothing started.
    if (!player)
        return false;
    // The watcher belongs to m_answers, which is destroyed with the remote; that is what lets the
    // lambda below use `this`. It also keeps the bus name, so the command goes to the player that
    // was read even if another has become current.
    auto* read = new QDBusPendingCallWatcher(
        m_bus.asyncCall(playerPropertiesRequest(*player), MprisNames::callTimeoutMs), m_answers.get());
    QObject::connect(read, &QDBusPendingCallWatcher::finished, m_answers.get(),
        [this, read, busName = *player, make = std::move(make), ended = std::move(ended)] {
            read->deleteLater();
            const QDBusPendingReply<QVariantMap> properties = *read;
            // An error, a timeout or a reply of another type leaves no message, and nothing is
            // sent.
            const std::optional<QDBusMessage> message = properties.isValid() ? make(busName, properties.value())
                                                                             : std::nullopt;
            // Exactly one branch takes charge of `ended`: send() calls it after the answer, or it
            // is called here when there is nothing to send.
            if (message)
                send(*message, ended);
            else if (ended)
                ended();
        });
    return true;
}

void MprisTidalRemote::send(const QDBusMessage& message, std::function<void()> ended)
{
    QDBusPendingCall call = m_bus.asyncCall(message, MprisNames::callTimeoutMs);
    // Letting go of the pending call does not cancel it; the message is still sent.
    if (!ended)
        return;  // nobody waits for the answer
    auto* answer = new QDBusPendingCallWatcher(call, m_answers.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, m_answers.get(), [answer, ended = std::move(ended)] {
        answer->deleteLater();
        // An error or a timeout finishes the watcher too, so a caller that waits for the end to
        // start its next change is not held up for good.
        ended();
    });
}
