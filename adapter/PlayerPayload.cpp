#include "PlayerPayload.h"

#include "DBusValues.h"
#include "MprisNames.h"
#include "TextLimits.h"
#include "TrackTime.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <optional>

namespace {

using DBusValues::text;

// Players send "xesam:artist" as a list, as MPRIS says, or now and then as one string.
// Only the first artists are joined, each capped, and the whole capped again.
QString artists(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QStringList)
        return TextLimits::capped(text(value));
    QStringList names;
    for (const QString& name : value.toStringList()) {
        if (names.size() == TextLimits::maxArtists)
            break;
        if (!name.isEmpty())
            names.append(TextLimits::capped(name));
    }
    return TextLimits::capped(names.join(QStringLiteral(", ")));
}

// Lengths arrive as int64 as MPRIS says, or as whatever integer or double a player chose.
std::optional<double> number(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double: {
        const double result = value.toDouble();
        if (std::isfinite(result))
            return result;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void insertText(QJsonObject& payload, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        payload.insert(key, value);
}

// The cover's address as the player gave it, when it is on the web (http or https), for
// Vellum to fetch. An address longer than the texts' cap is no address: cut, it would
// lead elsewhere.
QString artworkAddress(const QVariantMap& metadata)
{
    const QString address = text(metadata.value(QStringLiteral("mpris:artUrl")));
    if (address.size() > TextLimits::maxTextLength)
        return {};
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();  // always in lower case
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return address;
}

// The payload's name for an MPRIS loop status; empty for a status MPRIS does not define.
QString repeatMode(const QString& loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return QStringLiteral("off");
    if (loopStatus == QLatin1String("Playlist"))
        return QStringLiteral("all");
    if (loopStatus == QLatin1String("Track"))
        return QStringLiteral("one");
    return {};
}

QString bundleIdentifier(const PlayerState& state, const TidalIdentities& tidal)
{
    if (tidal.matchesPlayer(state.desktopEntry, state.busName))
        return TidalIdentity::bundleIdentifier;
    return TextLimits::capped(state.desktopEntry.isEmpty() ? MprisNames::busNameSuffix(state.busName) : state.desktopEntry);
}

}  // namespace

QJsonObject playerPayload(const PlayerState& state, const TidalIdentities& tidal, qint64 nowMs,
                          const QByteArray& artworkBase64)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("bundleIdentifier"), bundleIdentifier(state, tidal));

    const QVariantMap& metadata = state.metadata;
    insertText(payload, QStringLiteral("title"), TextLimits::capped(text(metadata.value(QStringLiteral("xesam:title")))));
    insertText(payload, QStringLiteral("artist"), artists(metadata.value(QStringLiteral("xesam:artist"))));
    insertText(payload, QStringLiteral("album"), TextLimits::capped(text(metadata.value(QStringLiteral("xesam:album")))));
    const QString trackId = text(metadata.value(QStringLiteral("mpris:trackid")));
    if (state.trackIdHolds && !trackId.isNull())
        payload.insert(QStringLiteral("contentItemIdentifier"), TextLimits::capped(trackId));

    // A length or position past a track's longest is a player's nonsense (or a live
    // stream's "endless"): none at all.
    if (const auto length = number(metadata.value(QStringLiteral("mpris:length")));
        length && *length >= 0 && TrackTime::isWithinMaximum(*length / 1e6))
        payload.insert(QStringLiteral("duration"), *length / 1e6);

    const bool playing = state.isPlaying();
    const double rate = std::isfinite(state.rate) ? state.rate : 1.0;
    const qint64 second = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;  // floor
    double elapsed = double(state.positionMicroseconds) / 1e6;
    if (playing)
        elapsed += double(second * 1000 - state.positionReadAtMs) / 1000.0 * rate;
    if (TrackTime::isWithinMaximum(elapsed))
        payload.insert(QStringLiteral("elapsedTime"), elapsed);
    payload.insert(QStringLiteral("playbackRate"), playing ? rate : 0.0);
    payload.insert(QStringLiteral("playing"), playing);
    payload.insert(QStringLiteral("timestamp"),
                   QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(Qt::ISODate));

    if (state.settings.shuffle)
        payload.insert(QStringLiteral("shuffle"), *state.settings.shuffle);
    if (state.settings.loopStatus)
        insertText(payload, QStringLiteral("repeat"), repeatMode(*state.settings.loopStatus));
    payload.insert(QStringLiteral("canSeek"), state.canSeek);

    if (!artworkBase64.isEmpty())
        payload.insert(QStringLiteral("artworkData"), QString::fromLatin1(artworkBase64));
    insertText(payload, QStringLiteral("artworkURL"), artworkAddress(metadata));
    return payload;
}

QString artworkFilePath(const QVariantMap& metadata)
{
    const QUrl url(text(metadata.value(QStringLiteral("mpris:artUrl"))), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return url.toLocalFile();
}
