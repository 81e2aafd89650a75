/*
 * Translates commands to numbers and back by searching one table in both directions, so the two
 * ends cannot disagree; the text forms wrap the numeric ones.
 */
#include "AdapterCommandNumbers.h"

namespace AdapterCommandNumbers {

namespace {

// Each PlayerCommand needs a row here, or number() runs into Q_UNREACHABLE. Numbers must be unique
// and stay single digits, which the text parser relies on.
constexpr struct {
    PlayerCommand command;
    int number;
} numbers[] = {
    {PlayerCommand::playPause, 2},
    {PlayerCommand::next, 4},
    {PlayerCommand::previous, 5},
    {PlayerCommand::shuffle, 6},
    {PlayerCommand::repeat, 7},
};

}  // namespace

int number(PlayerCommand command)
{
    for (const auto& entry : numbers) {
        if (entry.command == command)
            return entry.number;
    }
    Q_UNREACHABLE();
    return 0;
}

std::optional<PlayerCommand> command(int number)
{
    for (const auto& entry : numbers) {
        if (entry.number == number)
            return entry.command;
    }
    return std::nullopt;
}

QString argument(PlayerCommand command)
{
    return QString::number(number(command));
}

std::optional<PlayerCommand> command(const QString& argument)
{
    // Every number is one digit: anything longer is none of them.
    if (argument.size() != 1 || argument.at(0) < u'0' || argument.at(0) > u'9')
        return std::nullopt;
    // The difference is an int, which picks the numeric overload: "5" gives 5, previous, while "3"
    // is a digit without a row and gives none.
    return command(argument.at(0).unicode() - u'0');
}

}  // namespace AdapterCommandNumbers
