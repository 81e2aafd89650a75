/*
 * Copies D-Bus property maps into a PlayerState in place, so a map that carries only some
 * properties leaves the other fields alone. New metadata is first compared with the metadata it
 * replaces, which makes the verdict on track ids depend on the order of successive calls on one
 * state.
 */
#include "PlayerProperties.h"

#include "DBusValues.h"
#include "MprisNames.h"

#include <cmath>

namespace {

bool trackIdFails(const QVariantMap& before, const QVariantMap& after)
{
    const QString trackIdKey = QStringLiteral("mpris:trackid");
    const QString trackId = DBusValues::text(after.value(trackIdKey));
    if (trackId == MprisNames::noTrackId)
        return true;
    // A missing or changed id proves nothing against the player. Only a repeated id goes on to the
    // fields: "/t/1" with title "A", then "/t/1" with title "B", fails.
    if (trackId.isEmpty() || trackId != DBusValues::text(before.value(trackIdKey)))
        return false;
    // Only what both sides carry counts: a field that a player fills in late is no other track.
    for (const QString& key :
         {QStringLiteral("xesam:title"), QStringLiteral("xesam:artist"), QStringLiteral("xesam:album")}) {
        if (before.contains(key) && after.contains(key) && before.value(key) != after.value(key))
            return true;
    }
    return false;
}

}  // namespace

void applyPlayerProperties(PlayerState& state, const QVariantMap& properties, qint64 nowMs)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString& name = it.key();
        const QVariant value = DBusValues::plain(it.value());
        const int type = value.metaType().id();
        if (name == QLatin1String("Metadata")) {
            QVariantMap metadata = DBusValues::map(it.value());
            // Must run before the move below, while the state still holds the previous metadata.
            if (trackIdFails(state.metadata, metadata))
                state.trackIdHolds = false;
            state.metadata = std::move(metadata);
        } else if (name == QLatin1String("PlaybackStatus") && type == QMetaType::QString) {
            state.playbackStatus = value.toString();
        } else if (name == QLatin1String("Rate") && type == QMetaType::Double && std::isfinite(value.toDouble())) {
            state.rate = value.toDouble();
        } else if (name == QLatin1String("CanSeek")) {
            // Unlike the other properties, a value of another type counts as false here instead of
            // keeping the old one.
            state.canSeek = type == QMetaType::Bool && value.toBool();
        } else if (name == QLatin1String("Position")
                   && (type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int)) {
            state.positionMicroseconds = value.toLongLong();
            // Stamped only together with a stored position, so the pair stays usable for
            // extrapolation.
            state.positionReadAtMs = nowMs;
        }
    }
    readPlayerSettings(state.settings, properties);
}

void applyRootProperties(PlayerState& state, const QVariantMap& properties)
{
    const QVariant entry = DBusValues::plain(properties.value(QStringLiteral("DesktopEntry")));
    if (entry.metaType().id() == QMetaType::QString)
        state.desktopEntry = entry.toString();
}
