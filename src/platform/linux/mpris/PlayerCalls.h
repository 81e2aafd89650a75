#pragma once

#include "PlayerCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <optional>

// The MPRIS calls that carry out a playback command, a seek or a volume change on a player.

// The settings that the shuffle and repeat commands flip, as a player last reported them;
// absent when the player does not have the property (or gave it a value of another type).
struct PlayerSettings {
    std::optional<bool> shuffle;
    std::optional<QString> loopStatus;
    friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

// The settings among the properties of an MPRIS Player interface (a GetAll answer, or a
// PropertiesChanged map), values plain or wrapped in a D-Bus variant. Properties that are
// not there leave `settings` as it was.
void readPlayerSettings(PlayerSettings& settings, const QVariantMap& properties);

// Whether carrying out `command` needs the player's settings read first.
bool flipsASetting(PlayerCommand command);

// The D-Bus call that carries out `command` on the player `busName`: the player's own
// method, or a property write that flips "Shuffle" or moves "LoopStatus" on from None to
// Playlist to Track and back to None. None when the setting to flip is one the player lacks.
std::optional<QDBusMessage> commandMessage(PlayerCommand command, const QString& busName,
    const PlayerSettings& settings);

QString nextLoopStatus(const QString& loopStatus);

// A move to a position within a track: `trackId` is the track the position was chosen in
// (empty: whichever plays), so that a move meant for one track never lands in the next.
struct SeekRequest {
    double position = 0;  // seconds, never negative
    QString trackId;
    friend bool operator==(const SeekRequest&, const SeekRequest&) = default;
};

// The request for the command-line arguments "<seconds> [<track id>]": seconds in decimal
// digits with an optional fraction (no sign, exponent or spaces), no more than a track's
// longest length (TrackTime); none for anything else.
std::optional<SeekRequest> seekRequest(const QStringList& arguments);

// The D-Bus call that carries out `request` on the player `busName`, from the properties of
// its Player interface read just now: SetPosition on the player's track id when it names
// one, else a Seek by the distance from the position it reported; a position past the
// track's length goes to its end, the request's position is brought within a track's
// longest length (TrackTime) before it is converted, and a reported position before the
// start counts as the start. None when the player
// cannot seek (CanSeek is not true), plays another track than the one asked for, or the
// request's position is not a number.
std::optional<QDBusMessage> seekMessage(const SeekRequest& request, const QString& busName,
    const QVariantMap& properties);

// The property write that changes the player's volume by `step` from the Volume in its
// Player properties read just now: no lower than 0, and no higher than 1 (or the volume
// it has, where a player allows more). None when the player reports no volume, or the
// volume would stay as it is.
std::optional<QDBusMessage> volumeMessage(double step, const QString& busName, const QVariantMap& properties);

// The message that reads every property of a player's Player interface (GetAll).
QDBusMessage playerPropertiesRequest(const QString& busName);
// Those properties, read while the caller waits (at most MprisNames::callTimeoutMs); none
// when the player does not answer. For the adapter's send and seek modes, which may wait;
// Vellum itself sends the request above asynchronously.
std::optional<QVariantMap> readPlayerProperties(QDBusConnection& bus, const QString& busName);
