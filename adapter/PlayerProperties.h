#pragma once

#include "PlayerState.h"

#include <QVariantMap>

// Stores the properties of a GetAll or PropertiesChanged of the player interface into
// `state` (values in their plain form, see DBusValues). Properties that are missing or of
// the wrong type leave the state as it was. `nowMs` is when "Position" was read.
//
// New metadata also judges the player's track ids: MPRIS's "no track" id, or the id of the
// metadata before it with another title, artist or album (players that keep one id for
// every track), clears `trackIdHolds` for good.
void applyPlayerProperties(PlayerState& state, const QVariantMap& properties, qint64 nowMs);

// Stores what the helper uses of the root interface's properties (a GetAll of
// org.mpris.MediaPlayer2): the DesktopEntry, when it is a string.
void applyRootProperties(PlayerState& state, const QVariantMap& properties);
