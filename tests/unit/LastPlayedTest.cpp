// The rule for which player the user means among several: the one they last played,
// over a history of players appearing, playing, stopping and leaving, and over what a
// player's status alone tells.

#include "LastPlayed.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

struct Step {
    enum { appears, plays, stops, leaves } what;
    QString player;
};

struct HistoryCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<QString> chosen;
    std::optional<QString> chosenWithoutA;  // the choice among every player but "a"
};

void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class LastPlayedHistoryTest : public testing::TestWithParam<HistoryCase> {};

TEST_P(LastPlayedHistoryTest, ChoosesTheOneTheUserLastPlayed)
{
    LastPlayed rule;
    for (const Step& step : GetParam().steps) {
        switch (step.what) {
        case Step::appears: rule.appeared(step.player); break;
        case Step::plays: rule.playbackIs(step.player, true); break;
        case Step::stops: rule.playbackIs(step.player, false); break;
        case Step::leaves: rule.left(step.player); break;
        }
    }
    EXPECT_EQ(rule.choice([](const QString&) { return true; }), GetParam().chosen);
    EXPECT_EQ(rule.choice([](const QString& player) { return player != u"a"_s; }), GetParam().chosenWithoutA);
    EXPECT_EQ(rule.choice([](const QString&) { return false; }), std::nullopt);
}

const QString a = u"a"_s;
const QString b = u"b"_s;
const QString c = u"c"_s;

INSTANTIATE_TEST_SUITE_P(Histories, LastPlayedHistoryTest,
    testing::Values(HistoryCase{"NoPlayer", {}, std::nullopt, std::nullopt},
        HistoryCase{"NeverPlayedTheMostRecentlyAppeared", {{Step::appears, a}, {Step::appears, b}, {Step::appears, c}},
            c, c},
        HistoryCase{"ThePlayingOneBeforeNewerOnes", {{Step::appears, a}, {Step::plays, a}, {Step::appears, b}}, a, b},
        HistoryCase{"TheLatestToStartPlaying",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, b}, {Step::plays, a}}, a, b},
        HistoryCase{"APlayingOneBeforeOneThatStoppedSince",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, a}, {Step::plays, b}, {Step::stops, b}}, a, b},
        HistoryCase{"WhileNonePlaysTheOneThatPlayedLast",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, b}, {Step::plays, a}, {Step::stops, a},
                {Step::stops, b}, {Step::appears, c}},
            b, b},
        // A status told again is no new start: the order stays.
        HistoryCase{"AStatusToldAgainChangesNothing",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, a}, {Step::plays, b}, {Step::plays, a}}, b, b},
        HistoryCase{"APlayerThatLeavesHandsOver",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, b}, {Step::stops, b}, {Step::plays, a},
                {Step::leaves, a}},
            b, b},
        // Back on the bus (or under a new owner), a player starts with no history.
        HistoryCase{"APlayerBackOnTheBusHasNoHistory",
            {{Step::appears, a}, {Step::appears, b}, {Step::plays, b}, {Step::stops, b}, {Step::plays, a},
                {Step::stops, a}, {Step::leaves, a}, {Step::appears, a}},
            b, b},
        HistoryCase{"APlayerNeverSeenIsIgnored", {{Step::plays, a}, {Step::leaves, b}}, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<HistoryCase>& param) { return std::string(param.param.name); });

// Known by its status alone, a player playing goes first, then a paused one, then a stopped
// one or one that says something else; players of the same status tie.
TEST(LastPlayedWithoutHistoryTest, PlayingThenPausedThenTheRestAndEqualsTie)
{
    const QString ranked[] = {u"Playing"_s, u"Paused"_s, u"Stopped"_s};
    for (std::size_t high = 0; high < std::size(ranked); ++high) {
        for (std::size_t low = 0; low < std::size(ranked); ++low) {
            EXPECT_EQ(LastPlayed::ranksAbove(LastPlayed::withoutHistory(ranked[high]),
                          LastPlayed::withoutHistory(ranked[low])),
                high < low)
                << ranked[high].toStdString() << " over " << ranked[low].toStdString();
        }
    }
    for (const QString& unknown : {QString(), u"playing"_s, u"Buffering"_s}) {
        EXPECT_FALSE(
            LastPlayed::ranksAbove(LastPlayed::withoutHistory(unknown), LastPlayed::withoutHistory(u"Stopped"_s)));
        EXPECT_FALSE(
            LastPlayed::ranksAbove(LastPlayed::withoutHistory(u"Stopped"_s), LastPlayed::withoutHistory(unknown)));
    }
}

}  // namespace
