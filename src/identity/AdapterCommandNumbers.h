#pragma once

#include "PlayerCommand.h"

#include <QString>

#include <optional>

// The numbers by which the now-playing adapter's `send <n>` and its stream's D-Bus `Send`
// name the playback commands: 2 play/pause, 4 next, 5 previous, 6 shuffle, 7 repeat. Only
// the two ends of that line see them: Vellum writing the command, the adapter reading it.
namespace AdapterCommandNumbers {

int number(PlayerCommand command);
// The command a number stands for; none for every other number.
std::optional<PlayerCommand> command(int number);

// The number as the command line carries it.
QString argument(PlayerCommand command);
// The command for a command-line argument: exactly one of the numbers, in decimal digits
// (no sign, spaces or leading zeros); none for anything else.
std::optional<PlayerCommand> command(const QString& argument);

}  // namespace AdapterCommandNumbers
