/*
 * Parses command numbers and builds the matching D-Bus messages. Nothing is sent here; that is
 * left to the caller. The state supplies the bus name to address and, for shuffle and repeat, the
 * value to start from.
 */
#include "PlayerCommand.h"

#include "MprisNames.h"

#include <QDBusVariant>

std::optional<PlayerCommand> playerCommand(const QString& argument)
{
    // Refuses "", "24" and "02" alike.
    if (argument.size() != 1)
        return std::nullopt;
    switch (argument.at(0).unicode()) {
    case u'2': return PlayerCommand::playPause;
    case u'4': return PlayerCommand::next;
    case u'5': return PlayerCommand::previous;
    case u'6': return PlayerCommand::shuffle;
    case u'7': return PlayerCommand::repeat;
    default: return std::nullopt;
    }
}

QString nextLoopStatus(const QString& loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return QStringLiteral("Playlist");
    if (loopStatus == QLatin1String("Playlist"))
        return QStringLiteral("Track");
    // Reached from "Track", and from an empty or unknown status as well, so the cycle has a
    // defined start.
    return QStringLiteral("None");
}

namespace {

QDBusMessage playerMethod(const PlayerState& state, const QString& method)
{
    return QDBusMessage::createMethodCall(state.busName, MprisNames::objectPath, MprisNames::playerInterface, method);
}

QDBusMessage setPlayerProperty(const PlayerState& state, const QString& property, const QVariant& value)
{
    QDBusMessage message = QDBusMessage::createMethodCall(state.busName, MprisNames::objectPath,
                                                          MprisNames::propertiesInterface, QStringLiteral("Set"));
    // The standard Set method takes its value as a variant, hence the QDBusVariant wrapper around
    // it.
    message << MprisNames::playerInterface << property << QVariant::fromValue(QDBusVariant(value));
    return message;
}

}  // namespace

QDBusMessage commandMessage(PlayerCommand command, const PlayerState& state)
{
    switch (command) {
    case PlayerCommand::playPause: return playerMethod(state, QStringLiteral("PlayPause"));
    case PlayerCommand::next: return playerMethod(state, QStringLiteral("Next"));
    case PlayerCommand::previous: return playerMethod(state, QStringLiteral("Previous"));
    // Writes a fixed value, not a toggle: a state with shuffle on sends false, whatever the player
    // holds by then.
    case PlayerCommand::shuffle: return setPlayerProperty(state, QStringLiteral("Shuffle"), !state.shuffle);
    case PlayerCommand::repeat:
        return setPlayerProperty(state, QStringLiteral("LoopStatus"), nextLoopStatus(state.loopStatus));
    }
    return {};
}
