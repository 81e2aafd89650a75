#pragma once

#include "PlayerCalls.h"

#include <QString>
#include <QVariantMap>

// What the helper knows of one MPRIS player, as last read from the bus.
struct PlayerState {
    QString busName;         // org.mpris.MediaPlayer2.<name>
    QString desktopEntry;    // empty when the player names none
    QVariantMap metadata;    // "Metadata", with D-Bus containers already unwrapped
    QString playbackStatus;  // "Playing", "Paused", "Stopped" or whatever the player says
    double rate = 1.0;
    PlayerSettings settings;  // shuffle and loop status, when the player has them
    bool canSeek = false;
    // The position, and the wall-clock moment it was read (ms since the epoch), so that it
    // can be carried forward to any later moment while playing.
    qint64 positionMicroseconds = 0;
    qint64 positionReadAtMs = 0;
    // False from the first time the player's "mpris:trackid" showed that it does not name one
    // track, for as long as this state lives (a player's life on the bus).
    bool trackIdHolds = true;

    bool isPlaying() const { return playbackStatus == QLatin1String("Playing"); }
};
