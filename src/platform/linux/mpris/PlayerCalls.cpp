/*
 * Builds the D-Bus messages that control an MPRIS player; readPlayerProperties alone uses the bus
 * itself, and it waits for the answer. Nothing about a player is remembered between calls: the
 * caller reads the player's properties, then passes them whole to seekMessage or volumeMessage, or
 * through readPlayerSettings to commandMessage. An empty optional from these builders means there
 * is nothing to send.
 */
#include "PlayerCalls.h"

#include "DBusValues.h"
#include "MprisNames.h"
#include "TrackTime.h"

#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QString nextLoopStatus(const QString& loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return QStringLiteral("Playlist");
    if (loopStatus == QLatin1String("Playlist"))
        return QStringLiteral("Track");
    // Reached from "Track" and from any text not recognised above, so the player is still given a
    // valid status.
    return QStringLiteral("None");
}

namespace {

// Takes off one QDBusVariant layer, so that the type checks in readPlayerSettings see the value's
// own type and not the wrapper's.
QVariant unwrapped(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QDBusMessage playerMethod(const QString& busName, const QString& method)
{
    return QDBusMessage::createMethodCall(busName, MprisNames::objectPath, MprisNames::playerInterface, method);
}

QDBusMessage setPlayerProperty(const QString& busName, const QString& property, const QVariant& value)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Set"));
    // The third argument of Set has the D-Bus type variant; without the QDBusVariant around it the
    // value would go out as a bare bool, string or double and the signature would not match.
    message << MprisNames::playerInterface << property << QVariant::fromValue(QDBusVariant(value));
    return message;
}

// SetPosition takes the track id as an object path; a player may give it as any text.
bool isObjectPath(const QString& text)
{
    // Takes "/" and "/org/track_1"; refuses "", "/a/", "/a//b" and "track:1".
    static const QRegularExpression path(QStringLiteral("^/([A-Za-z0-9_]+(/[A-Za-z0-9_]+)*)?$"));
    return path.match(text).hasMatch();
}

}  // namespace

void readPlayerSettings(PlayerSettings& settings, const QVariantMap& properties)
{
    if (const auto found = properties.constFind(QStringLiteral("Shuffle")); found != properties.cend()) {
        const QVariant value = unwrapped(*found);
        // A value of another type clears the setting held before, so that commandMessage sends
        // nothing instead of flipping an outdated value.
        settings.shuffle = value.metaType().id() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
    }
    if (const auto found = properties.constFind(QStringLiteral("LoopStatus")); found != properties.cend()) {
        const QVariant value = unwrapped(*found);
        settings.loopStatus = value.metaType().id() == QMetaType::QString ? std::optional(value.toString())
                                                                          : std::nullopt;
    }
}

// Must agree with commandMessage: these are the commands whose cases there look at the settings.
bool flipsASetting(PlayerCommand command)
{
    return command == PlayerCommand::shuffle || command == PlayerCommand::repeat;
}

std::optional<QDBusMessage> commandMessage(PlayerCommand command, const QString& busName,
    const PlayerSettings& settings)
{
    switch (command) {
    case PlayerCommand::playPause: return playerMethod(busName, QStringLiteral("PlayPause"));
    case PlayerCommand::next: return playerMethod(busName, QStringLiteral("Next"));
    case PlayerCommand::previous: return playerMethod(busName, QStringLiteral("Previous"));
    case PlayerCommand::shuffle:
        // Tests whether the setting is known, not whether it is on: a known false passes and is
        // written as true.
        if (!settings.shuffle)
            return std::nullopt;
        return setPlayerProperty(busName, QStringLiteral("Shuffle"), !*settings.shuffle);
    case PlayerCommand::repeat:
        if (!settings.loopStatus)
            return std::nullopt;
        return setPlayerProperty(busName, QStringLiteral("LoopStatus"), nextLoopStatus(*settings.loopStatus));
    }
    return std::nullopt;
}

std::optional<SeekRequest> seekRequest(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2)
        return std::nullopt;
    static const QRegularExpression seconds(QStringLiteral("^[0-9]+(\\.[0-9]{1,9})?$"));
    if (!seconds.match(arguments.first()).hasMatch())
        return std::nullopt;
    // Every position within a track's longest length, as Vellum sends no other.
    const double position = arguments.first().toDouble();
    if (!TrackTime::isWithinMaximum(position))
        return std::nullopt;
    // With one argument, value(1) is an empty string, which seekMessage takes as whichever track
    // plays.
    return SeekRequest{position, arguments.value(1)};
}

std::optional<QDBusMessage> seekMessage(const SeekRequest& request, const QString& busName,
    const QVariantMap& properties)
{
    const QVariant canSeek = DBusValues::plain(properties.value(QStringLiteral("CanSeek")));
    // The type is checked first because toBool also turns numbers and text into true.
    if (canSeek.metaType().id() != QMetaType::Bool || !canSeek.toBool())
        return std::nullopt;
    const QVariantMap metadata = DBusValues::map(properties.value(QStringLiteral("Metadata")));
    const QString trackId = DBusValues::text(metadata.value(QStringLiteral("mpris:trackid")));
    if (!request.trackId.isEmpty() && request.trackId != trackId)
        return std::nullopt;

    if (!std::isfinite(request.position))
        return std::nullopt;
    qint64 target = TrackTime::microseconds(request.position);
    bool lengthKnown = false;
    const qint64 length = DBusValues::plain(metadata.value(QStringLiteral("mpris:length"))).toLongLong(&lengthKnown);
    // A length that is missing, unreadable or 0 sets no limit. With a length of 240000000
    // microseconds, a request for 300 seconds is cut to 240000000.
    if (lengthKnown && length > 0)
        target = std::min(target, length);

    // SetPosition is preferred because it names the track, so a player that has since moved on can
    // ignore it; Seek carries a distance alone.
    if (isObjectPath(trackId) && trackId != MprisNames::noTrackId) {
        QDBusMessage message = playerMethod(busName, QStringLiteral("SetPosition"));
        message << QVariant::fromValue(QDBusObjectPath(trackId)) << target;
        return message;
    }
    bool positionKnown = false;
    const qint64 position = DBusValues::plain(properties.value(QStringLiteral("Position"))).toLongLong(&positionKnown);
    if (!positionKnown)
        return std::nullopt;
    // Seek is relative: for a target of 10000000 and a reported position of 30000000 it sends
    // -20000000.
    QDBusMessage message = playerMethod(busName, QStringLiteral("Seek"));
    // A position before the start is the start: the distance from it could overflow.
    message << qint64(target - std::max<qint64>(position, 0));
    return message;
}

std::optional<QDBusMessage> volumeMessage(double step, const QString& busName, const QVariantMap& properties)
{
    const QVariant reported = DBusValues::plain(properties.value(QStringLiteral("Volume")));
    if (reported.metaType().id() != QMetaType::Double || !std::isfinite(step))
        return std::nullopt;
    const double volume = reported.toDouble();
    if (!std::isfinite(volume))
        return std::nullopt;
    // At 0.95 a step of 0.1 stops at 1.0; at 1.2 it stays at 1.2, since a volume already above 1
    // is neither raised nor pulled down; at 0.05 a step of -0.1 stops at 0.
    const double target = step > 0 ? std::min(volume + step, std::max(volume, 1.0)) : std::max(volume + step, 0.0);
    if (target == volume)
        return std::nullopt;
    return setPlayerProperty(busName, QStringLiteral("Volume"), target);
}

QDBusMessage playerPropertiesRequest(const QString& busName)
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("GetAll"));
    getAll << MprisNames::playerInterface;
    return getAll;
}

std::optional<QVariantMap> readPlayerProperties(QDBusConnection& bus, const QString& busName)
{
    // QDBus::Block runs no event loop, so the calling thread handles no events until the answer or
    // the timeout.
    const QDBusReply<QVariantMap> reply =
        bus.call(playerPropertiesRequest(busName), QDBus::Block, MprisNames::callTimeoutMs);
    // Invalid for an error reply, a timeout and an answer of another type alike.
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}
