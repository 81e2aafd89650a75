#pragma once

#include "PlayerState.h"
#include "TidalIdentity.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The now-playing payload for a player's state, as Vellum reads it: bundleIdentifier,
// title, artist, album, duration, elapsedTime, playbackRate, playing, timestamp,
// contentItemIdentifier (the track id, while it holds), artworkData and artworkURL. A pure
// function of its arguments: `nowMs` is the wall clock (ms since the epoch),
// `artworkBase64` the cover's bytes in base64 (empty: none).
//
// bundleIdentifier is TIDAL's id for any player `tidal` takes for TIDAL; otherwise the
// player's DesktopEntry, or, when it names none, what its bus name says.
//
// Every text is cut to TextLimits' cap, at a grapheme boundary, and at most
// TextLimits::maxArtists artists are joined; a web address longer than the cap is left out,
// and so is a duration or elapsedTime past a track's longest length (TrackTime).
//
// The timestamp is `nowMs` cut to a whole second, the only precision the stream carries,
// and elapsedTime is the position at that same second, so that extrapolating from the
// timestamp gives the exact position.
QJsonObject playerPayload(const PlayerState& state, const TidalIdentities& tidal, qint64 nowMs,
                          const QByteArray& artworkBase64 = {});

// The local file behind the metadata's "mpris:artUrl" when it is a file:// address, else empty.
QString artworkFilePath(const QVariantMap& metadata);
