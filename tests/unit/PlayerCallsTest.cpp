// The MPRIS calls that carry out a command, a seek or a volume change on a player.

#include "MprisNames.h"
#include "PlayerCalls.h"
#include "QtPrinters.h"
#include "TrackTime.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

TEST(PlayerCallsTest, RepeatCyclesNonePlaylistTrack)
{
    EXPECT_EQ(nextLoopStatus(u"None"_s), u"Playlist"_s);
    EXPECT_EQ(nextLoopStatus(u"Playlist"_s), u"Track"_s);
    EXPECT_EQ(nextLoopStatus(u"Track"_s), u"None"_s);
    EXPECT_EQ(nextLoopStatus(u""_s), u"None"_s);
}

// The accepted range ends at exactly 604800 seconds: 604799.999999999 passes and 604800.001 does
// not. The text must be plain decimal digits with digits on both sides of any point, so signs,
// exponents, spaces, "1." and ".5" are refused, while leading zeros do no harm. An empty track
// argument counts as no track, and no arguments or more than two give no request.
TEST(PlayerCallsTest, SeekTakesDecimalSecondsAndAnOptionalTrack)
{
    const std::pair<QStringList, std::optional<SeekRequest>> cases[] = {
        {{u"93"_s}, SeekRequest{93, {}}},
        {{u"93.250"_s, u"/org/mpris/MediaPlayer2/track/7"_s}, SeekRequest{93.25, u"/org/mpris/MediaPlayer2/track/7"_s}},
        {{u"0"_s, u""_s}, SeekRequest{0, {}}},
        {{u"604800"_s}, SeekRequest{604800, {}}},  // a track's longest length
        {{u"604799.999999999"_s}, SeekRequest{604799.999999999, {}}},
        {{u"0000000000000604800.000"_s}, SeekRequest{604800, {}}},
        {{u"604800.001"_s}, std::nullopt},
        {{u"604801"_s}, std::nullopt},
        {{u"9223372036854.775807"_s}, std::nullopt},
        {{u"999999999999"_s}, std::nullopt},
        {{}, std::nullopt},
        {{u"1"_s, u"a"_s, u"b"_s}, std::nullopt},
        {{u"-1"_s}, std::nullopt},
        {{u"+1"_s}, std::nullopt},
        {{u"1e3"_s}, std::nullopt},
        {{u"nan"_s}, std::nullopt},
        {{u"inf"_s}, std::nullopt},
        {{u" 1"_s}, std::nullopt},
        {{u"1."_s}, std::nullopt},
        {{u".5"_s}, std::nullopt},
        {{u"1000000000000"_s}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        // The arguments are joined with a bar so that a failure names the case it belongs to.
        EXPECT_EQ(seekRequest(arguments), expected) << arguments.join(u'|').toStdString();
    }
}

// A request and the properties the player reports, with the D-Bus call that should come of them.
struct SeekCase {
    const char* name;
    SeekRequest request;
    QVariantMap properties;
    // The call made: its method and arguments; none when nothing is called.
    std::optional<std::pair<QString, QVariantList>> call;
};

// Makes GoogleTest print the case's name for a parameter in place of its raw bytes.
void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeekMessageTest : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekMessageTest, MovesOnlyTheTrackAskedForOnAPlayerThatSeeks)
{
    const std::optional<QDBusMessage> message =
        seekMessage(GetParam().request, u"org.mpris.MediaPlayer2.demo"_s, GetParam().properties);
    // Fails and leaves the test when only one side has a call, so the dereferences below always
    // have both.
    ASSERT_EQ(message.has_value(), GetParam().call.has_value());
    if (!message)
        return;
    EXPECT_EQ(message->service(), u"org.mpris.MediaPlayer2.demo"_s);
    EXPECT_EQ(message->interface(), MprisNames::playerInterface);
    EXPECT_EQ(message->member(), GetParam().call->first);
    QVariantList arguments = message->arguments();
    // SetPosition carries its track as a D-Bus object path. Turning such an argument into its text
    // lets the table write paths as strings and compare the whole list at once.
    for (QVariant& argument : arguments) {
        if (argument.metaType() == QMetaType::fromType<QDBusObjectPath>())
            argument = argument.value<QDBusObjectPath>().path();
    }
    EXPECT_EQ(arguments, GetParam().call->second);
}

// A player that can seek, 30 seconds into a track of 215 seconds by default. The relative cases
// count from that position: a request for 93 seconds becomes a Seek of 93 - 30 = 63 seconds, and
// one for 10 seconds a Seek of -20.
QVariantMap seekableTrack(const QVariant& trackId, qlonglong length = 215'000'000)
{
    return {{u"CanSeek"_s, true}, {u"Position"_s, qlonglong(30'000'000)},
        {u"Metadata"_s, QVariantMap{{u"mpris:trackid"_s, trackId}, {u"mpris:length"_s, length}}}};
}

const QVariant track7 = QVariant::fromValue(QDBusObjectPath(u"/org/mpris/MediaPlayer2/track/7"_s));

// Requests are in seconds and calls in microseconds, so 93.25 becomes 93'250'000. With a usable
// track id the call is SetPosition with an absolute position, held between 0 and the track's
// length: 999 ends at 215'000'000 and -5 at 0. Without one it is Seek with a distance, which needs
// a known position, so a player reporting neither gets no call.
INSTANTIATE_TEST_SUITE_P(Players, SeekMessageTest,
    testing::Values(
        SeekCase{"setsThePositionInTheTrackAsked", {93.25, u"/org/mpris/MediaPlayer2/track/7"_s}, seekableTrack(track7),
            std::pair{u"SetPosition"_s, QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(93'250'000)}}},
        SeekCase{"withoutATrackTheOnePlaying", {10, {}}, seekableTrack(track7),
            std::pair{u"SetPosition"_s, QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(10'000'000)}}},
        SeekCase{"aTrackIdGivenAsText", {10, {}}, seekableTrack(u"/org/mpris/MediaPlayer2/track/7"_s),
            std::pair{u"SetPosition"_s, QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(10'000'000)}}},
        SeekCase{"pastTheEndGoesToTheEnd", {999, {}}, seekableTrack(track7),
            std::pair{u"SetPosition"_s, QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(215'000'000)}}},
        SeekCase{"anotherTrackPlaysNow", {93, u"/org/mpris/MediaPlayer2/track/6"_s}, seekableTrack(track7),
            std::nullopt},
        SeekCase{"cannotSeek", {93, {}},
            [] {
                // The lambda is called on the spot, which allows one property of the common map to
                // be altered inside the initializer.
                QVariantMap p = seekableTrack(track7);
                p[u"CanSeek"_s] = false;
                return p;
            }(),
            std::nullopt},
        SeekCase{"canSeekOfAnotherType", {93, {}},
            [] {
                QVariantMap p = seekableTrack(track7);
                // An integer 1 would convert to true, but only a real boolean counts as permission
                // to seek.
                p[u"CanSeek"_s] = 1;
                return p;
            }(),
            std::nullopt},
        // Without a track id to name, the move is made relative to the position read.
        SeekCase{"noTrackIdSeeksByTheDistance", {93, {}}, seekableTrack(QVariant()),
            std::pair{u"Seek"_s, QVariantList{qlonglong(63'000'000)}}},
        SeekCase{"theNoTrackIdSeeksByTheDistance", {10, {}},
            seekableTrack(u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s),
            std::pair{u"Seek"_s, QVariantList{qlonglong(-20'000'000)}}},
        SeekCase{"aTrackIdThatIsNoPathSeeksByTheDistance", {40, u"track 7"_s}, seekableTrack(u"track 7"_s),
            std::pair{u"Seek"_s, QVariantList{qlonglong(10'000'000)}}},
        // Positions and lengths out of every range: nothing overflows on its way to microseconds.
        SeekCase{"theLargestLengthAndAPositionAtIt", {9223372036854.775807, {}},
            seekableTrack(track7, std::numeric_limits<qlonglong>::max()),
            std::pair{u"SetPosition"_s,
                QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(TrackTime::maximumMicroseconds)}}},
        SeekCase{"anInfinitePosition", {qInf(), {}}, seekableTrack(track7), std::nullopt},
        SeekCase{"aPositionThatIsNoNumber", {std::nan(""), {}}, seekableTrack(track7), std::nullopt},
        SeekCase{"aNegativePositionIsTheStart", {-5, {}}, seekableTrack(track7),
            std::pair{u"SetPosition"_s, QVariantList{u"/org/mpris/MediaPlayer2/track/7"_s, qlonglong(0)}}},
        SeekCase{"theSmallestReportedPositionSeeksFromTheStart", {10, {}},
            [] {
                QVariantMap p = seekableTrack(QVariant());
                // A position below zero is taken as the start, so the distance is 10'000'000 - 0.
                // Subtracting the raw minimum would overflow.
                p[u"Position"_s] = std::numeric_limits<qlonglong>::min();
                return p;
            }(),
            std::pair{u"Seek"_s, QVariantList{qlonglong(10'000'000)}}},
        SeekCase{"theLargestReportedPositionSeeksTheWholeWayBack", {10, {}},
            [] {
                QVariantMap p = seekableTrack(QVariant(), std::numeric_limits<qlonglong>::max());
                // The position is used as it stands here: 10'000'000 minus the largest value is
                // negative but still fits into 64 bits.
                p[u"Position"_s] = std::numeric_limits<qlonglong>::max();
                return p;
            }(),
            std::pair{u"Seek"_s, QVariantList{qlonglong(10'000'000 - std::numeric_limits<qlonglong>::max())}}},
        SeekCase{"noTrackIdAndNoPosition", {93, {}},
            [] {
                QVariantMap p = seekableTrack(QVariant());
                // With no track id the distance is the only way to move, and it cannot be worked
                // out without a position.
                p.remove(u"Position"_s);
                return p;
            }(),
            std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PlayerCallsTest, VolumeMovesByTheStepWithinTheRangeFromTheVolumeNow)
{
    // D-Bus property values can arrive inside a variant of their own, so the volume has to be read
    // through that wrapper too.
    const QVariant wrappedHalf = QVariant::fromValue(QDBusVariant(0.5));
    const struct {
        const char* what;
        double step;
        QVariant volume;  // none: the player reports no volume
        std::optional<double> written;
    } cases[] = {
        {"up", 0.05, 0.5, 0.55},
        {"down", -0.05, 0.5, 0.45},
        {"wrapped in a variant", 0.1, wrappedHalf, 0.6},
        {"up to the top", 0.05, 0.98, 1.0},
        {"down to silence", -0.1, 0.03, 0.0},
        {"at the top already", 0.05, 1.0, std::nullopt},
        {"silent already", -0.05, 0.0, std::nullopt},
        {"louder than full stays where the player put it", 0.05, 1.5, std::nullopt},
        {"and comes down from there", -0.05, 1.5, 1.45},
        {"no volume", 0.05, QVariant(), std::nullopt},
        {"a volume of another type", 0.05, u"loud"_s, std::nullopt},
        {"a volume that is no number", 0.05, std::nan(""), std::nullopt},
        {"a step that is no number", std::nan(""), 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        QVariantMap properties{{u"PlaybackStatus"_s, u"Playing"_s}};
        // An invalid QVariant leaves the key out altogether, which stands for a player without a
        // Volume property.
        if (c.volume.isValid())
            properties.insert(u"Volume"_s, c.volume);
        const std::optional<QDBusMessage> message = volumeMessage(c.step, u"org.mpris.MediaPlayer2.demo"_s, properties);
        ASSERT_EQ(message.has_value(), c.written.has_value()) << c.what;
        if (!message)
            continue;
        // The change is a D-Bus property write, whose three arguments are the interface, the
        // property name and the value wrapped in a variant.
        EXPECT_EQ(message->member(), u"Set"_s) << c.what;
        const QVariantList arguments = message->arguments();
        ASSERT_EQ(arguments.size(), 3) << c.what;
        EXPECT_EQ(arguments.at(0), MprisNames::playerInterface) << c.what;
        EXPECT_EQ(arguments.at(1), u"Volume"_s) << c.what;
        // Sums such as 0.5 + 0.05 need not match the decimal literal to the last bit, so the
        // comparison allows a few units of rounding.
        EXPECT_DOUBLE_EQ(arguments.at(2).value<QDBusVariant>().variant().toDouble(), *c.written) << c.what;
    }
}

}  // namespace
