#include "PlayerProperties.h"

#include "DBusValues.h"

#include <cmath>

void applyPlayerProperties(PlayerState& state, const QVariantMap& properties, qint64 nowMs)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString& name = it.key();
        const QVariant value = DBusValues::plain(it.value());
        const int type = value.metaType().id();
        if (name == QLatin1String("Metadata")) {
            state.metadata = DBusValues::map(it.value());
        } else if (name == QLatin1String("PlaybackStatus") && type == QMetaType::QString) {
            state.playbackStatus = value.toString();
        } else if (name == QLatin1String("Rate") && type == QMetaType::Double && std::isfinite(value.toDouble())) {
            state.rate = value.toDouble();
        } else if (name == QLatin1String("Position")
                   && (type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int)) {
            state.positionMicroseconds = value.toLongLong();
            state.positionReadAtMs = nowMs;
        }
    }
    readPlayerSettings(state.settings, properties);
}
