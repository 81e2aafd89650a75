/*
 * Checks the mapping between player commands and adapter numbers in both directions, as integers
 * and as command-line text. One table of five pairs drives the round trips; the other tests go
 * outside it and expect no command.
 */
#include "AdapterCommandNumbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Written out here, so a number changed in the mapping fails the test.
const struct {
    PlayerCommand command;
    int number;
} everyCommand[] = {
    {PlayerCommand::playPause, 2},
    {PlayerCommand::next, 4},
    {PlayerCommand::previous, 5},
    {PlayerCommand::shuffle, 6},
    {PlayerCommand::repeat, 7},
};

TEST(AdapterCommandNumbersTest, EachCommandHasItsNumberBothWays)
{
    for (const auto& c : everyCommand) {
        EXPECT_EQ(AdapterCommandNumbers::number(c.command), c.number);
        EXPECT_EQ(AdapterCommandNumbers::command(c.number), c.command) << c.number;
        EXPECT_EQ(AdapterCommandNumbers::argument(c.command), QString::number(c.number));
        EXPECT_EQ(AdapterCommandNumbers::command(AdapterCommandNumbers::argument(c.command)), c.command) << c.number;
    }
}

TEST(AdapterCommandNumbersTest, EveryOtherNumberIsNoCommand)
{
    // 3 lies inside the range 2 to 7, so a bare range check would fail here; the negatives catch a
    // dropped sign.
    for (const int number : {0, 1, 3, 8, 9, 10, 20, 42, 100, -2, -4, -7})
        EXPECT_EQ(AdapterCommandNumbers::command(number), std::nullopt) << number;
}

TEST(AdapterCommandNumbersTest, TheCommandLineTakesExactlyTheFiveNumbersInDigits)
{
    // Text must match exactly: "02" and "+2" also convert to the integer 2, yet must give no
    // command. An empty {} is std::nullopt.
    const std::pair<const char*, std::optional<PlayerCommand>> cases[] = {
        {"2", PlayerCommand::playPause}, {"4", PlayerCommand::next}, {"5", PlayerCommand::previous},
        {"6", PlayerCommand::shuffle}, {"7", PlayerCommand::repeat}, {"0", {}}, {"1", {}}, {"3", {}}, {"8", {}},
        {"02", {}}, {" 2", {}}, {"2 ", {}}, {"+2", {}}, {"-2", {}}, {"", {}}, {"two", {}}, {"2.0", {}},
        {"\xd9\xa2", {}},  // ARABIC-INDIC DIGIT TWO
    };
    // Decoded as UTF-8, the two bytes of the Arabic-Indic two become one character, which
    // QChar::isDigit() accepts.
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(AdapterCommandNumbers::command(QString::fromUtf8(argument)), expected) << '"' << argument << '"';
}

}  // namespace
