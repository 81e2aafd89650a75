#pragma once

#include "PlayerCalls.h"
#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QString>

#include <functional>

// The send mode: hands the command to the running stream, which knows the players' history,
// when the command name's owner is the adapter program itself; any other client holding
// the name gets nothing. Otherwise carries the command out as the stream would: on TIDAL's
// player whenever one is on the bus (Vellum sends only what it means for TIDAL), else on a
// playing player, else a paused one; among several, the one the user last played, as far as
// their status tells (see LastPlayed). Unknown commands and a bus without players do nothing.
// Returns the exit status.
//
// `tidal` gives the identity table, and is called only to choose a player: a command that
// the stream takes costs nothing for a long list of identities.
using IdentityTable = std::function<const TidalIdentities&()>;
int sendCommand(QDBusConnection bus, const QString& argument, const IdentityTable& tidal);

// The seek mode: hands the move to the running stream, or makes it on the player chosen as
// for `sendCommand`, from its properties read just then. Returns the exit status.
int seekCommand(QDBusConnection bus, const SeekRequest& request, const IdentityTable& tidal);
