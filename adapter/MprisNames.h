#pragma once

#include <QString>

// Names on the bus: MPRIS's, and the one the stream process takes commands on.
namespace MprisNames {

inline const QString busNamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

inline const QString adapterService = QStringLiteral("app.vellum.NowPlayingAdapter");
inline const QString adapterPath = QStringLiteral("/app/vellum/NowPlayingAdapter");
inline const QString adapterInterface = QStringLiteral("app.vellum.NowPlayingAdapter");

// Calls to players wait this long at most: a hung player must not hold the helper up.
constexpr int callTimeoutMs = 2000;

inline bool isPlayerBusName(const QString& name)
{
    return name.startsWith(busNamePrefix) && name.size() > busNamePrefix.size();
}

}  // namespace MprisNames
