// The adapter's programs end to end, against real MPRIS players on a private session bus:
// the perl script and its helper, run with the command lines Vellum uses; what a line says
// of a player, and how the programs start and end.

#include "AdapterClient.h"
#include "MprisAdapterFixture.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using namespace AdapterTesting;

// Both paths are worked out during static initialisation, before a test or its fixture exists, so
// these two functions can't depend on anything a fixture sets up.
const QString script = AdapterProgram::script();
const QString helper = AdapterProgram::helper();

class MprisAdapterTest : public MprisAdapterFixture {};

TEST_F(MprisAdapterTest, PayloadDescribesThePlayer)
{
    const QString coverPath = m_files.filePath(u"cover.png"_s);
    // The bytes are deliberately no image: the check on artworkData compares them in base64, so it
    // holds only while the adapter passes the file on unread and unconverted.
    QFile cover(coverPath);
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write("not really a png, the adapter does not care");
    // Closing writes out the buffered bytes; the adapter is another process and would otherwise
    // find the file empty.
    cover.close();
    DemoPlayer& player =
        addPlayer(u"tidal"_s, u"com.tidal.desktop"_s, {track(1, QUrl::fromLocalFile(coverPath).toString())});
    player.play();

    Stream stream;
    const std::optional<QJsonObject> payload = stream.waitForTitle(u"Song 1"_s);
    ASSERT_TRUE(payload);
    EXPECT_EQ(bundle(*payload), u"com.tidal.desktop"_s);
    EXPECT_EQ(payload->value(u"artist"_s).toString(), u"Artist 1, Guest"_s);
    EXPECT_EQ(payload->value(u"album"_s).toString(), u"Album 1"_s);
    EXPECT_EQ(payload->value(u"duration"_s).toDouble(), 180.0);
    EXPECT_EQ(payload->value(u"contentItemIdentifier"_s).toString(), u"/app/vellum/test/track/1"_s);
    EXPECT_EQ(payload->value(u"artworkData"_s).toString().toLatin1(),
        QByteArray("not really a png, the adapter does not care").toBase64());
    EXPECT_TRUE(playing(*payload));
    EXPECT_EQ(payload->value(u"playbackRate"_s).toDouble(), 1.0);

    // The timestamp is a whole second, and the position carried forward from it is the
    // player's position now.
    const QString timestamp = payload->value(u"timestamp"_s).toString();
    // This is an assertion because the next step parses the text, and a malformed one would give
    // an invalid date and a meaningless position.
    ASSERT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s).match(timestamp).hasMatch())
        << timestamp.toStdString();
    const double sampledAt = double(QDateTime::fromString(timestamp, Qt::ISODate).toMSecsSinceEpoch()) / 1000.0;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // With elapsedTime 3.2 sampled at 12:00:05Z and the clock now at 12:00:05.7, the position
    // carried forward is 3.9 seconds.
    const double carriedForward = payload->value(u"elapsedTime"_s).toDouble() + (now - sampledAt);
    // The player counts in microseconds and the payload in seconds. The tolerance leaves room for
    // the player moving on between reading the clock and asking for its position.
    EXPECT_NEAR(carriedForward, double(player.positionMicroseconds()) / 1e6, 0.25);
}

TEST_F(MprisAdapterTest, TheSettingsAndWhetherThePlayerSeeksAreTold)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    Stream stream;
    const auto first = stream.waitForTitle(u"Song 1"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(u"shuffle"_s), QJsonValue(false));
    EXPECT_EQ(first->value(u"repeat"_s), QJsonValue(u"off"_s));
    EXPECT_EQ(first->value(u"canSeek"_s), QJsonValue(true));

    // Waits that start from this count ignore the lines already printed, which still tell the old
    // settings.
    const std::size_t before = stream.payloads().size();
    player.setShuffle(true);
    player.setLoopStatus(u"Track"_s);
    // Both settings must stand in one line, so it makes no difference whether the two changes
    // arrive together or one after the other.
    EXPECT_TRUE(stream.waitFor(
        [](const QJsonObject& p) {
            return p.value(u"shuffle"_s) == QJsonValue(true) && p.value(u"repeat"_s) == QJsonValue(u"one"_s);
        },
        before));

    // High Tide has neither setting.
    DemoPlayer& highTide = addPlayer(MprisIdentity::of(MprisProfile::highTide));
    highTide.play();
    // The first player is still on the bus and its lines carry shuffle, so the missing key picks
    // out High Tide's. Asking for a title leaves out the short line that tells of TIDAL leaving,
    // which has none.
    const auto told = stream.waitFor(
        [](const QJsonObject& p) {
            return bundle(p) == TidalIdentity::bundleIdentifier && p.contains(u"title"_s) && !p.contains(u"shuffle"_s);
        },
        before);
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->contains(u"repeat"_s));
}

// High Tide keeps one track id for every track: from the first sign of it, its lines carry
// none, so that Vellum tells its tracks apart by artist, album and title. The same player
// back on the bus is judged anew.
TEST_F(MprisAdapterTest, APlayerWithOneTrackIdForEveryTrackIsToldWithoutIt)
{
    const MprisIdentity highTide = MprisIdentity::of(MprisProfile::highTide);
    DemoPlayer& player = addPlayer(highTide);
    player.play();
    Stream stream;
    const auto first = stream.waitForTitle(u"Song 1"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(bundle(*first), TidalIdentity::bundleIdentifier);
    // One track can't show that an id is shared, so the first line still carries it; the second
    // track, with the same id, gives it away.
    EXPECT_EQ(first->value(u"contentItemIdentifier"_s).toString(), u"/org/mpris/MediaPlayer2/CurrentTrack"_s);

    std::size_t before = stream.payloads().size();
    player.next();
    const auto second = stream.waitForTitle(u"Song 2"_s, before);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->contains(u"contentItemIdentifier"_s));

    removePlayer(highTide.instance);
    // Song 1 was told once already, with its id. Counting again after the removal keeps that old
    // line from satisfying the wait below.
    before = stream.payloads().size();
    addPlayer(highTide).play();
    const auto back = stream.waitForTitle(u"Song 1"_s, before);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->contains(u"contentItemIdentifier"_s));
}

TEST_F(MprisAdapterTest, ArtworkThatIsNotASmallRegularFileIsLeftOut)
{
    // Opening a FIFO for reading blocks until a writer comes, and none does here: an adapter that
    // simply opened it would hang, and the wait for the title would fail.
    const QString fifo = m_files.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = m_files.filePath(u"large.png"_s);
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    // The size is 8,388,609 bytes, one more than 8 MiB, set without writing any content. That a
    // file of exactly 8 MiB is accepted is not tested.
    ASSERT_TRUE(largeFile.resize(8 * 1024 * 1024 + 1));
    largeFile.close();
    const QString small = m_files.filePath(u"small.png"_s);
    QFile smallFile(small);
    ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly));
    smallFile.write("cover");
    smallFile.close();

    // A directory, a FIFO, a device that can be read without end and a file that is too large,
    // each as the cover of its own track.
    const QString refused[] = {m_files.path(), fifo, u"/dev/zero"_s, large};
    std::vector<DemoTrack> list;
    for (const QString& path : refused)
        list.push_back(track(int(list.size()) + 1, QUrl::fromLocalFile(path).toString()));
    // The acceptable cover comes last, as a control: without it the test would also pass if the
    // adapter left out every cover. The tracks are numbered 1 to 5 in list order.
    list.push_back(track(int(list.size()) + 1, QUrl::fromLocalFile(small).toString()));
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s, list);
    player.play();

    Stream stream;
    for (std::size_t index = 0; index < list.size(); ++index) {
        SCOPED_TRACE(list[index].artUrl.toStdString());
        // The first track is current as soon as the player starts, so only the later ones need a
        // step forward.
        if (index > 0)
            player.next();
        const auto payload = stream.waitForTitle(list[index].title);
        ASSERT_TRUE(payload);
        // Refused artwork must cost just the artworkData key; the line itself still has to come.
        // With five tracks, only index 4 may have the key.
        EXPECT_EQ(payload->contains(u"artworkData"_s), index == list.size() - 1);
    }
}

TEST_F(MprisAdapterTest, TheHelperEndsWhenItsReaderGoes)
{
    QProcess pipeline;
    // The helper's path is passed as $0, so spaces in it do no harm. With no player on the bus the
    // first line is an empty payload, which is enough for head to take and leave.
    pipeline.start(u"/bin/sh"_s, {u"-c"_s, u"\"$0\" stream --debounce=0 | head -n 1 >/dev/null"_s, helper});
    // This is the real check, as the shell waits for both sides of the pipe. The exit code below
    // is that of head, the last command, and tells nothing of the helper's own.
    EXPECT_TRUE(waitUntil([&] { return pipeline.state() == QProcess::NotRunning; }));
    EXPECT_EQ(pipeline.exitCode(), 0);
}

TEST_F(MprisAdapterTest, MissingFrameworkFailsWithAMessage)
{
    QProcess process;
    process.start(QString::fromLatin1(AdapterClient::perlPath),
        {script, m_files.filePath(u"missing.framework"_s), u"stream"_s});
    // The exit code and the message count only once the process has ended, hence the assertion
    // before they are read.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("no framework folder"));
}

}  // namespace
