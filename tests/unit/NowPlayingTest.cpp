/*
 * Checks how a JSON payload is decoded into a NowPlaying record and what the record's methods then
 * derive from its fields. Decoding runs over a table that pairs each payload with the whole record
 * expected, so a field set by mistake fails just as a missed one does. The payloads pass through
 * ParsedPayload before they reach NowPlaying::from or artworkData. Most later tests skip the JSON
 * and build records directly, to check equality, track identity, seeking and the playback
 * position.
 */
#include "JsonFixture.h"
#include "NowPlaying.h"
#include "TextLimits.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct DecodingCase {
    const char* name;
    const char* payload;
    // A field that the initialiser leaves out must come out of the payload with its default value.
    NowPlaying expected;
};

// Prints the row's name in place of the bytes of the struct, and is found by argument-dependent
// lookup, so it belongs in this namespace.
void PrintTo(const DecodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class PayloadDecodingTest : public testing::TestWithParam<DecodingCase> {};

TEST_P(PayloadDecodingTest, DecodesEveryKeyByItsRule)
{
    const ParsedPayload parsed(GetParam().payload);
    EXPECT_EQ(NowPlaying::from(parsed.payload()), GetParam().expected) << GetParam().payload;
}

// 2024-03-01T10:00:00Z in seconds since 1970, which is also the moment that 12:00 at +02:00 names.
constexpr double march1st2024at10 = 1709287200;

// A value of the wrong type or out of range makes its own field absent and leaves the rest of the
// record alone. Lengths and positions past 604800 seconds are dropped, not clamped, while a
// negative position such as -8.25 is kept. The last occurrence of a key wins even if it is
// unusable: a duration of 1 followed by "x" ends up absent, not 1. With "playing" at 2, which is
// neither 1 nor 0, a rate of 0.5 decides for playing, and no rate at all means paused. The
// artworkData of the "everyKey" row has no field in the record; artworkData() reads it separately.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PayloadDecodingTest,
    testing::Values(
        DecodingCase{"empty", "{}", NowPlaying::idle},
        DecodingCase{"unknownAndMiscasedKeysOnly", R"({"Title":"x","foo":1,"PLAYING":true})", NowPlaying::idle},
        DecodingCase{"everyKey",
                     R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","artist":"Band","album":"LP",
                         "duration":215,"elapsedTime":12.5,"playbackRate":1,"playing":true,
                         "timestamp":"2024-03-01T10:00:00Z","contentItemIdentifier":"id-1","artworkData":"AAAA",
                         "artworkURL":"https://resources.tidal.com/images/a/b/c/640x640.jpg"})",
                     {.bundleIdentifier = u"com.tidal.desktop"_s, .title = u"Song"_s, .artist = u"Band"_s,
                      .album = u"LP"_s, .duration = 215.0, .elapsed = 12.5, .playbackRate = 1.0, .playing = true,
                      .timestamp = march1st2024at10, .contentItemIdentifier = u"id-1"_s,
                      .artworkURL = u"https://resources.tidal.com/images/a/b/c/640x640.jpg"_s}},
        DecodingCase{"textsTakenUnchanged", R"({"title":" ","artist":"Caf\u00e9 \u6771\u4eac","album":" LP "})",
                     {.title = u" "_s, .artist = u"Café 東京"_s, .album = u" LP "_s}},
        DecodingCase{"emptyTextsAreAbsentButEmptyIdentifiersArePresent",
                     R"({"title":"","artist":"","album":"","artworkURL":"","bundleIdentifier":"","contentItemIdentifier":""})",
                     {.bundleIdentifier = u""_s, .contentItemIdentifier = u""_s}},
        DecodingCase{"textsOfOtherTypesAreAbsent",
                     R"({"title":5,"artist":null,"album":["a"],"bundleIdentifier":{},"contentItemIdentifier":true,"artworkURL":7})",
                     NowPlaying::idle},
        DecodingCase{"numbersOfEveryJsonKind", R"({"duration":215,"elapsedTime":-8.25,"playbackRate":1e0})",
                     {.duration = 215.0, .elapsed = -8.25, .playbackRate = 1.0, .playing = true}},
        DecodingCase{"booleansCountAsNumbers", R"({"duration":true,"elapsedTime":false})",
                     {.duration = 1.0, .elapsed = 0.0}},
        DecodingCase{"largeUnsignedNumber", R"({"elapsedTime":18446744073709551615})", NowPlaying::idle},
        // A track's longest length, and past it: a length or position no player means.
        DecodingCase{"theLongestTrack", R"({"duration":604800,"elapsedTime":604800})",
                     {.duration = 604800.0, .elapsed = 604800.0}},
        DecodingCase{"pastTheLongestTrack", R"({"duration":604800.001,"elapsedTime":604801})", NowPlaying::idle},
        DecodingCase{"theLargestMicrosecondsAsSeconds",
                     R"({"duration":9223372036854.775807,"elapsedTime":9223372036854.775807})", NowPlaying::idle},
        DecodingCase{"numbersOfOtherTypesAreAbsent", R"({"duration":"215","elapsedTime":null,"playbackRate":[1]})",
                     NowPlaying::idle},
        DecodingCase{"lastOccurrenceOfAKeyWins", R"({"title":"first","title":"second","duration":1,"duration":"x"})",
                     {.title = u"second"_s}},
        // "playing": a boolean, or exactly 1 or 0; otherwise a positive rate means playing.
        DecodingCase{"rateOneMeansPlaying", R"({"playbackRate":1})", {.playbackRate = 1.0, .playing = true}},
        DecodingCase{"rateZeroMeansPaused", R"({"playbackRate":0})", {.playbackRate = 0.0}},
        DecodingCase{"negativeRateMeansPaused", R"({"playbackRate":-1})", {.playbackRate = -1.0}},
        DecodingCase{"playingFalseBeatsRate", R"({"playing":false,"playbackRate":1})", {.playbackRate = 1.0}},
        DecodingCase{"playingOneIsTrue", R"({"playing":1})", {.playing = true}},
        DecodingCase{"playingOnePointZeroIsTrue", R"({"playing":1.0})", {.playing = true}},
        DecodingCase{"playingZeroBeatsRate", R"({"playing":0,"playbackRate":2})", {.playbackRate = 2.0}},
        DecodingCase{"otherNumberFallsBackToRate", R"({"playing":2,"playbackRate":0.5})",
                     {.playbackRate = 0.5, .playing = true}},
        DecodingCase{"otherNumberWithoutRateIsPaused", R"({"playing":2})", NowPlaying::idle},
        DecodingCase{"stringFallsBackToRate", R"({"playing":"true","playbackRate":0})", {.playbackRate = 0.0}},
        DecodingCase{"nullFallsBackToRate", R"({"playing":null,"playbackRate":1})",
                     {.playbackRate = 1.0, .playing = true}},
        // "timestamp": only a string in the strict internet date-time form.
        DecodingCase{"timestampWithOffset", R"({"timestamp":"2024-03-01T12:00:00+02:00"})",
                     {.timestamp = march1st2024at10}},
        DecodingCase{"timestampWithFraction", R"({"timestamp":"2024-03-01T10:00:00.250Z"})", NowPlaying::idle},
        DecodingCase{"numericTimestamp", R"({"timestamp":1709287200})", NowPlaying::idle},
        DecodingCase{"impossibleDate", R"({"timestamp":"2023-02-29T10:00:00Z"})", NowPlaying::idle},
        // The player's settings: booleans and the three repeat modes, nothing else.
        DecodingCase{"playerSettings", R"({"shuffle":true,"repeat":"one","canSeek":true})",
                     {.shuffle = true, .repeat = RepeatMode::one, .canSeek = true}},
        DecodingCase{"settingsOff", R"({"shuffle":false,"repeat":"off","canSeek":false})",
                     {.shuffle = false, .repeat = RepeatMode::off}},
        DecodingCase{"repeatAll", R"({"repeat":"all"})", {.repeat = RepeatMode::all}},
        DecodingCase{"settingsOfOtherTypesOrSpellingsAreAbsent",
                     R"({"shuffle":1,"repeat":"One","canSeek":"true"})", NowPlaying::idle},
        DecodingCase{"repeatOfAnotherType", R"({"repeat":2})", NowPlaying::idle}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NowPlayingTest, ArtworkDataIsTheLastStringUnderItsKey)
{
    // The temporary ParsedPayload lives until the end of the whole expression, so the parsed JSON
    // is still there while the result is compared.
    EXPECT_EQ(artworkData(ParsedPayload(R"({"artworkData":"QUJD"})").payload()), "QUJD");
    EXPECT_EQ(artworkData(ParsedPayload(R"({"artworkData":"QUJD","artworkData":"REVG"})").payload()), "REVG");
    // A number under the key counts as no artwork, just as a missing key does.
    EXPECT_EQ(artworkData(ParsedPayload(R"({"artworkData":5})").payload()), std::nullopt);
    EXPECT_EQ(artworkData(ParsedPayload(R"({})").payload()), std::nullopt);
}

TEST(NowPlayingTest, HugeTextsAreCutToTheCap)
{
    // Four times the cap, in characters of one and two bytes of UTF-8, under every text
    // key; a web address as long.
    std::string huge;
    for (int i = 0; i < 2'000; ++i)
        huge += "\u00DCn\u00EFc\u00F6d\u00E9 ";
    const std::string json = R"({"bundleIdentifier":")" + huge + R"(","title":")" + huge + R"(","artist":")" + huge
                             + R"(","album":")" + huge + R"(","contentItemIdentifier":")" + huge
                             + R"(","artworkURL":"https://example.com/)" + huge + R"("})";
    const NowPlaying record = NowPlaying::from(ParsedPayload(json).payload());

    // Counted in QString's UTF-16 code units. Each character used here takes one, so the cut
    // cannot split a character.
    const QString expected = QString::fromUtf8(huge).first(TextLimits::maxTextLength);
    // The five texts that are shortened to the cap; artworkURL follows a rule of its own, checked
    // after the loop.
    for (const auto& text : {record.bundleIdentifier, record.title, record.artist, record.album,
                             record.contentItemIdentifier}) {
        ASSERT_TRUE(text.has_value());
        // The sizes come first and the texts are then compared as a plain boolean, so a failure
        // reports two numbers and does not print thousands of characters.
        ASSERT_EQ(text->size(), expected.size());
        EXPECT_TRUE(*text == expected);
    }
    // An address that is too long is dropped and not cut, since a shortened one would point to
    // something else.
    EXPECT_FALSE(record.artworkURL.has_value());
}

TEST(NowPlayingTest, IdleAndEquality)
{
    EXPECT_EQ(NowPlaying{}, NowPlaying::idle);
    EXPECT_FALSE(NowPlaying::idle.hasTrack());
    EXPECT_FALSE(NowPlaying::idle.isPlaying());
    // Without an elapsed time the position is 0, not an absent value.
    EXPECT_EQ(NowPlaying::idle.livePosition(), 0);
    // Absent artist, album and title count as empty text, which leaves just the two separators.
    EXPECT_EQ(NowPlaying::idle.trackKey(), u"||"_s);

    const NowPlaying paused{.title = u"T"_s, .elapsed = 3.0};
    NowPlaying playing = paused;
    playing.playing = true;
    EXPECT_NE(paused, playing);
    // The extra parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    EXPECT_NE(paused, (NowPlaying{.title = u"T"_s, .elapsed = 3.5}));
    EXPECT_NE(NowPlaying::idle, (NowPlaying{.title = u""_s}));  // present but empty differs from absent
}

TEST(NowPlayingTest, HasTrackAndIsTidal)
{
    // A single space is a title; only an absent or empty one means that there is no track.
    EXPECT_TRUE((NowPlaying{.title = u" "_s}).hasTrack());
    EXPECT_FALSE((NowPlaying{.title = u""_s}).hasTrack());
    EXPECT_TRUE((NowPlaying{.bundleIdentifier = u"com.tidal.desktop"_s}).isTidal());
    // The identifier must match as a whole and in its exact case, so neither another spelling nor
    // a longer identifier with the same beginning counts.
    EXPECT_FALSE((NowPlaying{.bundleIdentifier = u"COM.TIDAL.DESKTOP"_s}).isTidal());
    EXPECT_FALSE((NowPlaying{.bundleIdentifier = u"com.tidal.desktop.helper"_s}).isTidal());
    EXPECT_FALSE((NowPlaying{.bundleIdentifier = u""_s}).isTidal());
    EXPECT_FALSE(NowPlaying::idle.isTidal());
}

TEST(NowPlayingTest, SeekableOnlyWhenThePlayerSeeksAndTheTrackHasALength)
{
    // Each row holds canSeek, the duration and the expected answer. Both conditions are needed:
    // the player must be able to seek, and the duration must be present and above 0.
    const std::tuple<bool, std::optional<double>, bool> cases[] = {
        {true, 200.0, true}, {true, 0.0, false}, {true, -1.0, false}, {true, std::nullopt, false}, {false, 200.0, false},
    };
    for (const auto& [canSeek, duration, seekable] : cases) {
        // An absent duration is printed as -99, a value that no row uses, so it can be told from 0
        // and -1.
        EXPECT_EQ((NowPlaying{.duration = duration, .canSeek = canSeek}).isSeekable(), seekable)
            << canSeek << " " << duration.value_or(-99);
    }
}

TEST(NowPlayingTest, TrackKey)
{
    // A content item identifier is used alone whenever it is present, even if empty: with the
    // title "T" and an identifier of "", the key is "" and not "||T". Otherwise the key is artist,
    // album and title in that order, and an absent part still keeps its separator, as in "A||T".
    const struct {
        NowPlaying record;
        QString key;
    } cases[] = {
        {{.title = u"T"_s, .contentItemIdentifier = u"item-7"_s}, u"item-7"_s},
        {{.title = u"T"_s, .contentItemIdentifier = u""_s}, u""_s},
        {{.title = u"T"_s, .artist = u"A"_s, .album = u"B"_s}, u"A|B|T"_s},
        {{.title = u"T"_s, .artist = u"A"_s}, u"A||T"_s},
        {{}, u"||"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record.trackKey(), c.key) << testing::PrintToString(c.record);
}

TEST(NowPlayingTest, LivePosition)
{
    // A fixed time handed to livePosition, so that the expected positions do not depend on the
    // clock.
    constexpr double now = 1'000'000;
    constexpr double fiveSecondsAgo = now - 5;
    // While playing with a timestamp, the position is the elapsed time plus the rate times the
    // seconds since the timestamp: 10 + 2 * 5 = 20. That sum is then held between 0 and the
    // duration, so 10 + 5 becomes 12 for a track of 12 seconds, and -8 + 5 = -3 becomes 0. When
    // paused or without a timestamp, the elapsed time comes back as it is, even if it is -8 or
    // lies past the duration.
    const struct {
        const char* what;
        NowPlaying record;
        double position;
    } cases[] = {
        {"no elapsed time", {.playbackRate = 1.0, .playing = true, .timestamp = fiveSecondsAgo}, 0},
        {"rate absent counts as 1", {.elapsed = 10.0, .playing = true, .timestamp = fiveSecondsAgo}, 15},
        {"rate 1", {.elapsed = 10.0, .playbackRate = 1.0, .playing = true, .timestamp = fiveSecondsAgo}, 15},
        {"rate 2", {.elapsed = 10.0, .playbackRate = 2.0, .playing = true, .timestamp = fiveSecondsAgo}, 20},
        {"capped at the duration",
         {.duration = 12.0, .elapsed = 10.0, .playing = true, .timestamp = fiveSecondsAgo},
         12},
        {"paused keeps elapsed", {.elapsed = 10.0, .playbackRate = 1.0, .timestamp = fiveSecondsAgo}, 10},
        {"no timestamp keeps elapsed", {.elapsed = 10.0, .playing = true}, 10},
        {"clamped at zero", {.elapsed = -8.0, .playbackRate = 1.0, .playing = true, .timestamp = fiveSecondsAgo}, 0},
        {"paused path is not clamped", {.elapsed = -8.0, .timestamp = fiveSecondsAgo}, -8},
        {"paused path is not capped", {.duration = 5.0, .elapsed = 10.0}, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.record.livePosition(now), c.position) << c.what;
}

TEST(NowPlayingTest, LivePositionFollowsTheWallClockByDefault)
{
    const NowPlaying record{.elapsed = 10.0, .playing = true, .timestamp = NowPlaying::currentTime() - 5};
    // The clock is read once for the timestamp and again inside livePosition, so the result lies
    // slightly past 15; the tolerance of one second covers the time between the two readings.
    EXPECT_NEAR(record.livePosition(), 15, 1.0);
}

}  // namespace
