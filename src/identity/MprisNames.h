#pragma once

#include <QString>

// Names on D-Bus: MPRIS's, the bus's own (on any bus: the session's, the accessibility
// bus), and the one the adapter's stream takes commands on; and how long a call may wait.
namespace MprisNames {

inline const QString busNamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id MPRIS reserves for "no track".
inline const QString noTrackId = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The bus daemon itself, on any bus (the session's, the accessibility bus).
inline const QString busService = QStringLiteral("org.freedesktop.DBus");
inline const QString busPath = QStringLiteral("/org/freedesktop/DBus");
// The properties of any object on any bus: MPRIS players', AT-SPI's, the status item's.
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

inline const QString adapterService = QStringLiteral("app.vellum.NowPlayingAdapter");
inline const QString adapterPath = QStringLiteral("/app/vellum/NowPlayingAdapter");
inline const QString adapterInterface = QStringLiteral("app.vellum.NowPlayingAdapter");

// Calls to players and to the accessibility bus wait this long at most (D-Bus's own default
// is 25 s): a hung peer must not hold anything up.
constexpr int callTimeoutMs = 2000;

inline bool isPlayerBusName(const QString& name)
{
    return name.startsWith(busNamePrefix) && name.size() > busNamePrefix.size();
}

// What a player's bus name says of it: the part after "org.mpris.MediaPlayer2.", less a
// trailing ".instance<digits>" that players add per process.
QString busNameSuffix(const QString& busName);

}  // namespace MprisNames
