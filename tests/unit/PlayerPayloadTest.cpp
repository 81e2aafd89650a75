// The MPRIS-to-payload mapping of the now-playing helper.

#include "MprisNames.h"
#include "PlayerPayload.h"
#include "PlayerProperties.h"
#include "QtPrinters.h"
#include "TextLimits.h"
#include "TrackTime.h"

#include <QDBusObjectPath>
#include <QDateTime>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Qt::StringLiterals;

// 2026-12-17T10:00:00.750Z
constexpr qint64 nowMs = 1797501600750;

// TIDAL's built-in ids and one a user added, whatever the config file of the user running
// the tests says.
const TidalIdentities tidal({u"org.example.tidal-fork"_s});

// A complete player state that the tests copy and alter. Its position was read 250 ms before
// nowMs, at half past the second, so both the fraction of nowMs and the age of the reading have to
// be accounted for in the payload.
PlayerState playingState()
{
    PlayerState state;
    state.busName = u"org.mpris.MediaPlayer2.demo"_s;
    state.desktopEntry = u"com.tidal.desktop"_s;
    state.playbackStatus = u"Playing"_s;
    state.metadata = {
        {u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(u"/app/vellum/track/7"_s))},
        {u"mpris:length"_s, qlonglong(215'500'000)},
        {u"xesam:title"_s, u"Harbour Lights"_s},
        {u"xesam:artist"_s, QStringList{u"Ana Vale"_s, u"The Tides"_s}},
        {u"xesam:album"_s, u"Low Water"_s},
    };
    state.positionMicroseconds = 30'000'000;
    state.positionReadAtMs = nowMs - 250;  // read at 10:00:00.500
    state.settings = {.shuffle = true, .loopStatus = u"Track"_s};
    state.canSeek = true;
    return state;
}

// QJsonObject keeps its keys sorted, so two objects with the same members give the same text
// whatever order they were filled in, and a failure shows both as readable JSON.
std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

TEST(PlayerPayloadTest, DescribesAPlayingTrackAtTheWholeSecond)
{
    // The artwork argument is already base64 and appears in the payload unchanged.
    const QJsonObject payload = playerPayload(playingState(), tidal, nowMs, "aGk="_ba);
    const QJsonObject expected{
        {u"bundleIdentifier"_s, u"com.tidal.desktop"_s},
        {u"title"_s, u"Harbour Lights"_s},
        {u"artist"_s, u"Ana Vale, The Tides"_s},
        {u"album"_s, u"Low Water"_s},
        {u"duration"_s, 215.5},
        // Read as 30 s at 10:00:00.500, so 29.5 s at 10:00:00.
        {u"elapsedTime"_s, 29.5},
        {u"playbackRate"_s, 1.0},
        {u"playing"_s, true},
        {u"timestamp"_s, u"2026-12-17T10:00:00Z"_s},
        {u"contentItemIdentifier"_s, u"/app/vellum/track/7"_s},
        {u"artworkData"_s, u"aGk="_s},
        {u"shuffle"_s, true},
        {u"repeat"_s, u"one"_s},
        {u"canSeek"_s, true},
    };
    EXPECT_EQ(compact(payload), compact(expected));
}

// A paused position does not move with time, so it is sent as read, without being worked back to
// the whole second. The rate is sent as 0 whatever the player reports.
TEST(PlayerPayloadTest, APausedPlayerKeepsItsPositionAndRateZero)
{
    PlayerState state = playingState();
    state.playbackStatus = u"Paused"_s;
    // A rate other than 1 shows two things: that pausing hides it, and that it scales the
    // correction once the player is playing.
    state.rate = 1.5;
    const QJsonObject payload = playerPayload(state, tidal, nowMs);
    EXPECT_EQ(payload.value(u"elapsedTime"_s).toDouble(), 30.0);
    EXPECT_EQ(payload.value(u"playbackRate"_s).toDouble(), 0.0);
    EXPECT_FALSE(payload.value(u"playing"_s).toBool());
    EXPECT_FALSE(payload.contains(u"artworkData"_s));

    state.playbackStatus = u"Playing"_s;
    const QJsonObject faster = playerPayload(state, tidal, nowMs);
    EXPECT_EQ(faster.value(u"playbackRate"_s).toDouble(), 1.5);
    // The half second between the timestamp and the reading covers 0.75 seconds of the track at
    // this rate, which gives 29.25.
    EXPECT_EQ(faster.value(u"elapsedTime"_s).toDouble(), 30.0 - 0.5 * 1.5);
}

// What a player reports, followed by what the payload should say. Fields left off the end of an
// initializer stay empty and so expect their keys to be absent.
struct MetadataCase {
    const char* name;
    QVariantMap metadata;
    QString desktopEntry;
    QString busName;
    // The keys below in the payload; an empty text means the key is absent.
    QString bundleIdentifier, title, artist, album, contentItemIdentifier;
    // Seconds, where the metadata has microseconds; no value means the key must be missing.
    std::optional<double> duration;
};

// Lets GoogleTest name a failing parameter by its case and not by its bytes.
void PrintTo(const MetadataCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlayerMetadataTest : public testing::TestWithParam<MetadataCase> {};

TEST_P(PlayerMetadataTest, ReadsWhatPlayersSendAndLeavesOutTheRest)
{
    const MetadataCase& c = GetParam();
    PlayerState state;
    // A case that leaves the bus name empty gets an ordinary one, which none of the TIDAL
    // identities match.
    state.busName = c.busName.isEmpty() ? u"org.mpris.MediaPlayer2.demo"_s : c.busName;
    state.desktopEntry = c.desktopEntry;
    state.metadata = c.metadata;
    const QJsonObject payload = playerPayload(state, tidal, nowMs);

    // Absence is checked with contains(), because value().toString() gives an empty string both
    // for a missing key and for an empty text, and the payload must leave the key out. The trace
    // adds the key to the failure message.
    const auto expectText = [&](const QString& key, const QString& expected) {
        SCOPED_TRACE(key.toStdString());
        if (expected.isEmpty()) {
            EXPECT_FALSE(payload.contains(key)) << compact(payload);
        } else {
            EXPECT_EQ(payload.value(key).toString(), expected);
        }
    };
    expectText(u"bundleIdentifier"_s, c.bundleIdentifier);
    expectText(u"title"_s, c.title);
    expectText(u"artist"_s, c.artist);
    expectText(u"album"_s, c.album);
    expectText(u"contentItemIdentifier"_s, c.contentItemIdentifier);
    // Stops here when presence differs, since a missing duration would otherwise read as 0.0 in
    // the comparison below.
    ASSERT_EQ(payload.contains(u"duration"_s), c.duration.has_value()) << compact(payload);
    if (c.duration) {
        EXPECT_EQ(payload.value(u"duration"_s).toDouble(), *c.duration);
    }
}

// The desktop entry names the app when there is one; otherwise the bus name does, without its
// common prefix and any instance suffix, so org.mpris.MediaPlayer2.chromium.instance4242 gives
// chromium. An id among the TIDAL identities becomes com.tidal.desktop, but only as a whole:
// tidal-hifi-lookalike keeps its own name. Values of an unexpected type are dropped, not
// converted, though a length may be any of the number types shown, with 1'500'000 microseconds
// giving 1.5 seconds.
INSTANTIATE_TEST_SUITE_P(Shapes, PlayerMetadataTest,
    testing::Values(MetadataCase{"Empty", {}, u"com.tidal.desktop"_s, {}, u"com.tidal.desktop"_s},
        MetadataCase{"NoDesktopEntryUsesTheBusName", {}, {}, u"org.mpris.MediaPlayer2.vlc"_s, u"vlc"_s},
        MetadataCase{"PerProcessInstanceSuffixDropped", {}, {}, u"org.mpris.MediaPlayer2.chromium.instance4242"_s,
            u"chromium"_s},
        MetadataCase{"TidalHifiByDesktopEntry", {}, u"tidal-hifi"_s, u"org.mpris.MediaPlayer2.tidal-hifi"_s,
            u"com.tidal.desktop"_s},
        MetadataCase{"TidalHifiFlatpakByDesktopEntry", {}, u"com.mastermindzh.tidal-hifi"_s, {},
            u"com.tidal.desktop"_s},
        MetadataCase{"HighTideByBusName", {}, {}, u"org.mpris.MediaPlayer2.io.github.nokse22.high-tide"_s,
            u"com.tidal.desktop"_s},
        MetadataCase{"TidalHifiByBusNameOfAnInstance", {}, {}, u"org.mpris.MediaPlayer2.tidal-hifi.instance77"_s,
            u"com.tidal.desktop"_s},
        MetadataCase{"UserAddedIdByDesktopEntry", {}, u"org.example.tidal-fork"_s, {}, u"com.tidal.desktop"_s},
        MetadataCase{"DesktopEntryOutweighsTheBusName", {}, u"org.example.Other"_s,
            u"org.mpris.MediaPlayer2.tidal-hifi"_s, u"org.example.Other"_s},
        MetadataCase{"TidalIdAsABusNamePrefixIsNotTidal", {}, {}, u"org.mpris.MediaPlayer2.tidal-hifi-lookalike"_s,
            u"tidal-hifi-lookalike"_s},
        MetadataCase{"ArtistAsOneString", {{u"xesam:artist"_s, u"Solo"_s}}, u"x"_s, {}, u"x"_s, {}, u"Solo"_s},
        MetadataCase{"EmptyArtistsSkipped", {{u"xesam:artist"_s, QStringList{u""_s, u"B"_s, u""_s}}}, u"x"_s, {},
            u"x"_s, {}, u"B"_s},
        MetadataCase{"EmptyTextsAbsent",
            {{u"xesam:title"_s, u""_s}, {u"xesam:album"_s, u""_s}, {u"xesam:artist"_s, QStringList{}}}, u"x"_s, {},
            u"x"_s},
        MetadataCase{"WrongTypesAbsent",
            {{u"xesam:title"_s, 42}, {u"xesam:album"_s, QStringList{u"A"_s}}, {u"mpris:length"_s, u"215"_s},
                {u"mpris:trackid"_s, 7}},
            u"x"_s, {}, u"x"_s},
        MetadataCase{"TrackIdAsString", {{u"mpris:trackid"_s, u"spotify:track:1"_s}}, u"x"_s, {}, u"x"_s, {}, {}, {},
            u"spotify:track:1"_s},
        MetadataCase{"LengthAsUnsigned", {{u"mpris:length"_s, qulonglong(90'000'000)}}, u"x"_s, {}, u"x"_s, {}, {}, {},
            {}, 90.0},
        MetadataCase{"LengthAsInt32", {{u"mpris:length"_s, 1'500'000}}, u"x"_s, {}, u"x"_s, {}, {}, {}, {}, 1.5},
        MetadataCase{"LengthAsDouble", {{u"mpris:length"_s, 2.5e6}}, u"x"_s, {}, u"x"_s, {}, {}, {}, {}, 2.5},
        MetadataCase{"NegativeLengthAbsent", {{u"mpris:length"_s, qlonglong(-1)}}, u"x"_s, {}, u"x"_s},
        MetadataCase{"InfiniteLengthAbsent", {{u"mpris:length"_s, qInf()}}, u"x"_s, {}, u"x"_s},
        // Past a track's longest length: no length at all, as the panel shows none.
        MetadataCase{"TheLongestLength", {{u"mpris:length"_s, TrackTime::maximumMicroseconds}}, u"x"_s, {}, u"x"_s, {},
            {}, {}, {}, double(TrackTime::maximumSeconds)},
        MetadataCase{"LengthPastTheLongestAbsent", {{u"mpris:length"_s, TrackTime::maximumMicroseconds + 1'000'000}},
            u"x"_s, {}, u"x"_s},
        MetadataCase{"LargestLengthAbsent", {{u"mpris:length"_s, std::numeric_limits<qlonglong>::max()}}, u"x"_s, {},
            u"x"_s}),
    [](const testing::TestParamInfo<MetadataCase>& param) { return std::string(param.param.name); });

// Only a file address gives a path, with its percent escapes decoded, so "%20" becomes a space. A
// bare path without a scheme is refused like a web address, and missing metadata gives a null
// string as well.
TEST(PlayerPayloadTest, ArtworkOnlyFromLocalFileAddresses)
{
    const auto path = [](const QString& url) { return artworkFilePath({{u"mpris:artUrl"_s, url}}); };
    EXPECT_EQ(path(u"file:///tmp/cover%20art.png"_s), u"/tmp/cover art.png"_s);
    EXPECT_EQ(path(u"https://example.com/cover.png"_s), QString());
    EXPECT_EQ(path(u"/tmp/cover.png"_s), QString());
    EXPECT_EQ(path(u"data:image/png;base64,aGk="_s), QString());
    EXPECT_EQ(artworkFilePath({}), QString());
}

// Only http and https addresses with a host are passed on. The scheme is matched without regard to
// case, yet the text is sent exactly as the player wrote it, capitals, port and query included.
TEST(PlayerPayloadTest, WebArtworkAddressesTravelAsGiven)
{
    struct Case {
        // A QVariant and not a string, so that a case can hold a value of the wrong type, such as
        // the list at the end of the table.
        QVariant artUrl;
        QString artworkURL;  // empty: no such key
    };
    const Case cases[] = {
        {u"https://resources.tidal.com/images/ab/cd/640x640.jpg"_s,
            u"https://resources.tidal.com/images/ab/cd/640x640.jpg"_s},
        {u"http://127.0.0.1:8080/covers/1.jpg?size=320"_s, u"http://127.0.0.1:8080/covers/1.jpg?size=320"_s},
        {u"HTTPS://Example.com/Cover.JPG"_s, u"HTTPS://Example.com/Cover.JPG"_s},
        {u"file:///tmp/cover.jpg"_s, {}},
        {u"ftp://example.com/cover.jpg"_s, {}},
        {u"data:image/png;base64,aGk="_s, {}},
        {u"https://"_s, {}},
        {u"https://exa mple.com/cover.jpg"_s, {}},
        {u"not an address"_s, {}},
        {u""_s, {}},
        {QStringList{u"https://example.com/cover.jpg"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artUrl.toString().toStdString());
        // Starts from a full state each time, so a refused address has to cost the payload its
        // artworkURL and nothing more.
        PlayerState state = playingState();
        state.metadata.insert(u"mpris:artUrl"_s, c.artUrl);
        const QJsonObject payload = playerPayload(state, tidal, nowMs);
        if (c.artworkURL.isEmpty()) {
            EXPECT_FALSE(payload.contains(u"artworkURL"_s)) << compact(payload);
        } else {
            EXPECT_EQ(payload.value(u"artworkURL"_s).toString(), c.artworkURL);
        }
    }
}

TEST(PlayerPayloadTest, HugeTextsAreCutToTheCapAndOnlyTheFirstArtistsJoined)
{
    // Seven units a round, so the cap falls between the "e" and its accent: the cut keeps
    // neither.
    const QString huge = u"e\u0301 \u05E9\u05DC\u05D5\u05DD"_s.repeated(2'000);
    // The arithmetic behind the text above: each round is "e", its accent, a space and four
    // letters, 7 units in all. A remainder of 1 puts the cap just after an "e" and before its
    // accent. If the limit changes and this fails, the test text has to change with it.
    ASSERT_EQ(TextLimits::maxTextLength % 7, 1);
    // Far more artists than are joined, each name short, so that the number of artists is what
    // limits the result and not the length of the text.
    QStringList manyArtists;
    for (int i = 0; i < 1'000; ++i)
        manyArtists << u"Artist %1"_s.arg(i);
    PlayerState state = playingState();
    state.metadata.insert(u"xesam:title"_s, huge);
    state.metadata.insert(u"xesam:album"_s, huge);
    state.metadata.insert(u"xesam:artist"_s, manyArtists);
    // Plain letters beyond the prefix leave no character to split, so this id is cut to exactly
    // the cap, as checked below.
    state.metadata.insert(u"mpris:trackid"_s,
        QVariant::fromValue(QDBusObjectPath(u"/t/"_s + QString(2 * TextLimits::maxTextLength, u'a'))));
    // The prefix alone carries this address past the cap. It is left out and not shortened,
    // because a shortened address would point to something else.
    state.metadata.insert(u"mpris:artUrl"_s, u"https://example.com/"_s + QString(TextLimits::maxTextLength, u'a'));

    const QJsonObject payload = playerPayload(state, tidal, nowMs);
    for (const QString& key : {u"title"_s, u"album"_s}) {
        SCOPED_TRACE(key.toStdString());
        const QString text = payload.value(key).toString();
        // One unit short of the cap: the "e" at the edge is given up together with the accent that
        // would have been cut from it.
        ASSERT_EQ(text.size(), TextLimits::maxTextLength - 1);
        EXPECT_TRUE(huge.startsWith(text));
    }
    const QString artist = payload.value(u"artist"_s).toString();
    const QString firstArtists = manyArtists.first(TextLimits::maxArtists).join(u", "_s);
    // Comparing the sizes first ends the test with two numbers when the count of artists is wrong,
    // before the long texts are compared.
    ASSERT_EQ(artist.size(), firstArtists.size());
    EXPECT_EQ(artist, firstArtists);
    EXPECT_EQ(payload.value(u"contentItemIdentifier"_s).toString().size(), TextLimits::maxTextLength);
    EXPECT_FALSE(payload.contains(u"artworkURL"_s));
}

// Players whose track id does not name one track lose contentItemIdentifier for good, so
// that Vellum tells their tracks apart by artist, album and title.
TEST(PlayerPayloadTest, ATrackIdThatDoesNotFollowTheTrackIsDropped)
{
    // Builds one Metadata reading. The album has a default so that most cases vary only the id and
    // the title.
    const auto metadata = [](const QString& trackId, const QString& title, const QString& album = u"Album"_s) {
        return QVariantMap{{u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(trackId))},
            {u"xesam:title"_s, title}, {u"xesam:album"_s, album}};
    };
    // A sequence of readings from a single player, and whether its track id can still be relied on
    // after the last of them.
    struct Case {
        const char* name;
        std::vector<QVariantMap> reads;  // the player's Metadata, read after read
        bool holds;
    };
    // An id fails once it has been seen with two different titles or albums, or when it is the id
    // that stands for no track. Going from no title to a title is not a change of track, so /t/1
    // seen first bare and then with title A still holds. The failure is not undone: after /s was
    // seen with both A and B, the new id /t/3 is not believed either.
    const Case cases[] = {
        {"a new id per track", {metadata(u"/t/1"_s, u"A"_s), metadata(u"/t/2"_s, u"B"_s), metadata(u"/t/1"_s, u"A"_s)},
            true},
        {"the same track read again", {metadata(u"/t/1"_s, u"A"_s), metadata(u"/t/1"_s, u"A"_s)}, true},
        {"a title filled in late",
            {QVariantMap{{u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(u"/t/1"_s))}},
                metadata(u"/t/1"_s, u"A"_s)},
            true},
        {"one id, another title", {metadata(u"/s"_s, u"A"_s), metadata(u"/s"_s, u"B"_s)}, false},
        {"one id, another album", {metadata(u"/s"_s, u"A"_s), metadata(u"/s"_s, u"A"_s, u"Other"_s)}, false},
        {"for good, even with new ids later",
            {metadata(u"/s"_s, u"A"_s), metadata(u"/s"_s, u"B"_s), metadata(u"/t/3"_s, u"C"_s)}, false},
        {"the no-track id", {metadata(MprisNames::noTrackId, {}), metadata(u"/t/1"_s, u"A"_s)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState state;
        state.busName = u"org.mpris.MediaPlayer2.demo"_s;
        // The readings go into the same state one after another, since the verdict comes from
        // comparing each with what the state kept from those before. A fresh state for each would
        // find every id good.
        for (const QVariantMap& read : c.reads)
            applyPlayerProperties(state, {{u"Metadata"_s, read}}, nowMs);
        EXPECT_EQ(state.trackIdHolds, c.holds);
        const QJsonObject payload = playerPayload(state, tidal, nowMs);
        EXPECT_EQ(payload.contains(u"contentItemIdentifier"_s), c.holds) << compact(payload);
        // Losing the id must not hold back the rest of the metadata: the title is still that of
        // the last reading.
        EXPECT_EQ(payload.value(u"title"_s).toString(), c.reads.back().value(u"xesam:title"_s).toString());
    }
}

// A setting the player does not report is left out of the payload, so that "off" and "not
// available" stay distinct. canSeek is the exception: it is present even when the player says
// nothing usable, and is then false.
TEST(PlayerPayloadTest, SettingsTravelOnlyWhenThePlayerHasThem)
{
    // The MPRIS loop names on the left, the payload's repeat values on the right. Reading a key
    // that a QJsonObject lacks gives Undefined, so that value expects no repeat at all, for an
    // unknown name as for a missing one.
    const std::pair<std::optional<QString>, QJsonValue> loops[] = {
        {u"None"_s, u"off"_s},
        {u"Playlist"_s, u"all"_s},
        {u"Track"_s, u"one"_s},
        {u"Bogus"_s, QJsonValue::Undefined},
        {std::nullopt, QJsonValue::Undefined},
    };
    for (const auto& [loopStatus, repeat] : loops) {
        PlayerState state = playingState();
        state.settings = {.shuffle = std::nullopt, .loopStatus = loopStatus};
        const QJsonObject payload = playerPayload(state, tidal, nowMs);
        EXPECT_EQ(payload.value(u"repeat"_s), repeat) << loopStatus.value_or(u"(none)"_s).toStdString();
        EXPECT_FALSE(payload.contains(u"shuffle"_s));
    }

    // High Tide has no Shuffle or LoopStatus, and a player without CanSeek cannot seek.
    PlayerState state;
    // CanSeek arrives as text here. It is not read as a boolean, so the state stays unable to
    // seek.
    applyPlayerProperties(state, {{u"PlaybackStatus"_s, u"Playing"_s}, {u"CanSeek"_s, u"yes"_s}}, nowMs);
    const QJsonObject payload = playerPayload(state, tidal, nowMs);
    EXPECT_FALSE(payload.contains(u"shuffle"_s) || payload.contains(u"repeat"_s));
    EXPECT_EQ(payload.value(u"canSeek"_s), QJsonValue(false));
    // The second set of properties is applied on top of the same state, as when a player reports a
    // change, and the usable CanSeek now replaces the earlier answer.
    applyPlayerProperties(state, {{u"CanSeek"_s, true}, {u"Shuffle"_s, false}}, nowMs);
    EXPECT_EQ(playerPayload(state, tidal, nowMs).value(u"canSeek"_s), QJsonValue(true));
    // Shuffle switched off is still a setting the player has, so it is sent as false and not left
    // out.
    EXPECT_EQ(playerPayload(state, tidal, nowMs).value(u"shuffle"_s), QJsonValue(false));
}

}  // namespace
