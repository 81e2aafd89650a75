#pragma once

#include "PlayerState.h"

#include <QDBusMessage>

#include <optional>

// The playback commands that `send <n>` takes, by their numbers.
enum class PlayerCommand { playPause = 2, next = 4, previous = 5, shuffle = 6, repeat = 7 };

// The command for a command-line argument: exactly one of the numbers above, written in
// decimal digits; anything else is no command.
std::optional<PlayerCommand> playerCommand(const QString& argument);

// The D-Bus call that carries out `command` on the player whose state is `state`: the
// player's own method, or a property write that flips "Shuffle" or moves "LoopStatus"
// on from None to Playlist to Track and back to None.
QDBusMessage commandMessage(PlayerCommand command, const PlayerState& state);

QString nextLoopStatus(const QString& loopStatus);
