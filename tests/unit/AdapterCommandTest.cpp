#include "AdapterClient.h"

#include <gtest/gtest.h>

namespace {

TEST(AdapterCommandTest, MadeFromExactlyTheFiveCommandNumbers)
{
    using Command = AdapterClient::Command;
    const struct {
        int raw;
        std::optional<Command> command;
    } cases[] = {
        {2, Command::togglePlayPause}, {4, Command::nextTrack}, {5, Command::previousTrack},
        {6, Command::toggleShuffle},   {7, Command::toggleRepeat}, {0, std::nullopt},
        {1, std::nullopt},             {3, std::nullopt},          {8, std::nullopt},
        {-2, std::nullopt},            {100, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdapterClient::command(c.raw), c.command) << c.raw;
}

}  // namespace
