#pragma once

#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

// The bus name of a player on `bus` that `identities` takes for TIDAL, if one is there.
// Waits on the bus and on each player, each call bounded; for start-up checks only.
std::optional<QString> tidalPlayerOnBus(QDBusConnection bus, const TidalIdentities& identities);
