// The adapter's stream (NowPlayingStream) against real MPRIS players on a private session
// bus: when it prints a line and for whom, how TIDAL is followed behind another player, what
// holds a line up and what does not, its command name, and its end with the bus.

#include "MprisAdapterFixture.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QDBusReply>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace AdapterTesting;

class NowPlayingStreamTest : public MprisAdapterFixture {};

TEST_F(NowPlayingStreamTest, ChangesWithinTheDebounceWindowMakeOneLine)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return title(p) == u"Song 1"_s && playing(p); }));
    const std::size_t before = stream.payloads().size();

    player.next();
    player.pause();
    const auto changed = stream.waitForTitle(u"Song 2"_s, before);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(playing(*changed)) << "the track change and the pause should arrive together";
    EXPECT_EQ(stream.payloads().size(), before + 1);

    // A change that shows nowhere in the payload prints nothing; a seek does.
    player.setVolume(0.5);
    player.seek(60'000'000);
    const auto seeked =
        stream.waitFor([](const QJsonObject& p) { return p.value(u"elapsedTime"_s).toDouble() >= 60; }, before + 1);
    ASSERT_TRUE(seeked);
    EXPECT_EQ(stream.payloads().size(), before + 2);
}

TEST_F(NowPlayingStreamTest, NoPlayerIsAnEmptyPayload)
{
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return p.isEmpty(); }));
    addPlayer(u"tidal"_s, u"com.tidal.desktop"_s).play();
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));
    const std::size_t before = stream.payloads().size();
    removePlayer(u"tidal"_s);
    EXPECT_TRUE(stream.waitFor([](const QJsonObject& p) { return p.isEmpty(); }, before));
}

TEST_F(NowPlayingStreamTest, CommandsReachThePlayerTheStreamNames)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    Stream stream;
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));

    struct Step {
        const char* argument;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {"4", [&] { return player.currentIndex() == 1; }},
        {"5", [&] { return player.currentIndex() == 0; }},
        {"2", [&] { return !player.isPlaying(); }},
        {"2", [&] { return player.isPlaying(); }},
        {"6", [&] { return player.shuffle(); }},
        {"6", [&] { return !player.shuffle(); }},
        {"7", [&] { return player.loopStatus() == u"Playlist"_s; }},
        {"7", [&] { return player.loopStatus() == u"Track"_s; }},
        {"7", [&] { return player.loopStatus() == u"None"_s; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.argument);
        EXPECT_EQ(send(QString::fromLatin1(step.argument)), 0);
        EXPECT_TRUE(waitUntil(step.done));
    }

    // Unknown numbers do nothing and succeed.
    for (const char* unknown : {"0", "3", "8", "x"})
        EXPECT_EQ(send(QString::fromLatin1(unknown)), 0) << unknown;
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.currentIndex(), 0);
}

// While another player is current, TIDAL's own changes are told each in a line of TIDAL's,
// followed by the current player's line, so that Vellum knows TIDAL's state and still which
// player is current; so is TIDAL leaving the bus.
TEST_F(NowPlayingStreamTest, TidalIsFollowedBehindTheCurrentPlayerUntilItLeaves)
{
    const QString cover = u"https://resources.tidal.com/images/ab/cd/640x640.jpg"_s;
    std::vector<DemoTrack> list = tracks(3);
    for (DemoTrack& entry : list)
        entry.artUrl = cover;
    const MprisIdentity tidalHifi = MprisIdentity::of(MprisProfile::tidalHifi);
    DemoPlayer& tidal = addPlayer(tidalHifi, list);
    Stream stream;
    const auto first = stream.waitForTitle(u"Song 1"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(bundle(*first), TidalIdentity::bundleIdentifier);
    EXPECT_EQ(first->value(u"contentItemIdentifier"_s).toString(), u"/org/mpris/MediaPlayer2/track/1"_s);
    EXPECT_EQ(first->value(u"artworkURL"_s).toString(), cover);
    EXPECT_FALSE(first->contains(u"artworkData"_s));

    DemoPlayer& other = addPlayer(u"other"_s, u"org.example.Other"_s);
    other.play();
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"org.example.Other"_s && playing(p); }));

    // The lines printed from `before` on, once there are `count` of them.
    const auto linesFrom = [&](std::size_t before, std::size_t count) {
        EXPECT_TRUE(waitUntil([&] { return stream.payloads().size() >= before + count; }));
        std::vector<QJsonObject> lines(stream.payloads().begin() + qsizetype(before), stream.payloads().end());
        lines.resize(count);
        return lines;
    };
    const auto isOther = [](const QJsonObject& p) { return bundle(p) == u"org.example.Other"_s && playing(p); };

    std::size_t before = stream.payloads().size();
    tidal.next();
    std::vector<QJsonObject> lines = linesFrom(before, 2);
    EXPECT_EQ(bundle(lines[0]), TidalIdentity::bundleIdentifier);
    EXPECT_EQ(title(lines[0]), u"Song 2"_s);
    EXPECT_EQ(lines[0].value(u"contentItemIdentifier"_s).toString(), u"/org/mpris/MediaPlayer2/track/2"_s);
    EXPECT_FALSE(playing(lines[0]));
    EXPECT_TRUE(isOther(lines[1]));

    before = stream.payloads().size();
    tidal.seek(60'000'000);
    lines = linesFrom(before, 2);
    EXPECT_EQ(title(lines[0]), u"Song 2"_s);
    EXPECT_GE(lines[0].value(u"elapsedTime"_s).toDouble(), 60.0);
    EXPECT_TRUE(isOther(lines[1]));

    // Commands go to TIDAL's player, whichever line came last: Vellum sends only what it
    // means for TIDAL, and may have just read a TIDAL line that is not the current player's.
    before = stream.payloads().size();
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return tidal.currentIndex() == 2; }));
    EXPECT_EQ(other.currentIndex(), 0);
    lines = linesFrom(before, 2);
    EXPECT_EQ(title(lines[0]), u"Song 3"_s);
    EXPECT_TRUE(isOther(lines[1]));

    // A change of the current player alone is one line.
    before = stream.payloads().size();
    other.next();
    ASSERT_TRUE(stream.waitFor([&](const QJsonObject& p) { return isOther(p) && title(p) == u"Song 2"_s; }, before));
    EXPECT_EQ(stream.payloads().size(), before + 1);

    before = stream.payloads().size();
    removePlayer(tidalHifi.instance);
    lines = linesFrom(before, 2);
    EXPECT_EQ(lines[0], (QJsonObject{{u"bundleIdentifier"_s, TidalIdentity::bundleIdentifier}, {u"playing"_s, false}}));
    EXPECT_TRUE(isOther(lines[1]));
}

// A player name that never answers, always on the bus but taken over by a new owner every
// 500 ms, holds no line up: TIDAL's track changes keep coming within the debounce window
// and the settle wait.
TEST_F(NowPlayingStreamTest, APlayerThatNeverAnswersHoldsNoLineUp)
{
    DemoPlayer& tidal = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s, tracks(4));
    tidal.play();
    CountingPlayer silent(m_bus, u"silent"_s, u"silent"_s, CountingPlayer::Answers::never);
    CountingPlayer successor(m_bus, u"successor"_s, u"silent"_s, CountingPlayer::Answers::never);
    QTimer churn;
    churn.setInterval(500);
    bool turn = false;
    QObject::connect(&churn, &QTimer::timeout, [&] {
        turn = !turn;
        (turn ? silent : successor).publish();
    });
    churn.start();

    Stream stream;
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s, 0, 3s));
    for (int number = 2; number <= 4; ++number) {
        const std::size_t before = stream.payloads().size();
        tidal.next();
        EXPECT_TRUE(stream.waitForTitle(u"Song %1"_s.arg(number), before, 3s)) << number;
    }
}

// A current player whose reads never end, as one that keeps announcing changes while it
// is slow to answer, holds no line up beyond the settle wait: TIDAL's line behind it comes.
TEST_F(NowPlayingStreamTest, ACurrentPlayerForeverBeingReadHoldsNoLineUp)
{
    CountingPlayer busy(m_bus, u"busy"_s, u"busy"_s, CountingPlayer::Answers::always);
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"busy"_s && playing(p); }));
    busy.hold();
    QTimer changes;
    changes.setInterval(100);
    QObject::connect(&changes, &QTimer::timeout, [&] { busy.announce(MprisNames::playerInterface, u"Metadata"_s); });
    changes.start();
    ASSERT_TRUE(waitUntil([&] { return busy.reads(MprisNames::playerInterface) >= 2; }));

    const std::size_t before = stream.payloads().size();
    addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    EXPECT_TRUE(stream.waitForTitle(u"Song 1"_s, before, 5s));
}

// The command name is the stream's alone: another client asking to replace it is refused,
// and a command still reaches TIDAL.
TEST_F(NowPlayingStreamTest, NoOtherClientTakesTheCommandNameOver)
{
    DemoPlayer& tidal = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    tidal.play();
    Stream stream;
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));
    QDBusConnection other = m_bus.connect(u"other"_s);
    ASSERT_TRUE(waitUntil([&] { return other.interface()->isServiceRegistered(MprisNames::adapterService).value(); }));

    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> takeover = other.interface()->registerService(
        MprisNames::adapterService, QDBusConnectionInterface::ReplaceExistingService);
    EXPECT_NE(takeover.value(), QDBusConnectionInterface::ServiceRegistered);
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return tidal.currentIndex() == 1; }));
    QDBusConnection::disconnectFromBus(other.name());
}

// A stream that finds the command name held waits in the bus's queue for it, and gets it
// once the holder goes; meanwhile `send` hands a holder that is no stream nothing and
// carries the command out on TIDAL's player itself.
TEST_F(NowPlayingStreamTest, AStreamQueuesForTheCommandNameAndSendSkipsAHolderThatIsNoStream)
{
    DemoPlayer& tidal = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    DemoPlayer& other = addPlayer(u"other"_s, u"org.example.Other"_s);
    other.play();
    std::optional<QDBusConnection> holder = m_bus.connect(u"holder"_s);
    ASSERT_EQ(holder->interface()->registerService(MprisNames::adapterService).value(),
        QDBusConnectionInterface::ServiceRegistered);

    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"org.example.Other"_s; }));
    const auto queued = [&] {
        const QDBusMessage list = QDBusMessage::createMethodCall(MprisNames::busService, MprisNames::busPath,
                                      MprisNames::busService, u"ListQueuedOwners"_s)
            << MprisNames::adapterService;
        const QDBusReply<QStringList> owners = holder->call(list);
        return owners.isValid() ? owners.value().size() : 0;
    };
    EXPECT_TRUE(waitUntil([&] { return queued() == 2; })) << "the stream waits behind the holder";

    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return tidal.currentIndex() == 1; })) << "TIDAL took the command, though not playing";
    EXPECT_EQ(other.currentIndex(), 0);

    holder.reset();  // the connection closes with its last reference
    QDBusConnection::disconnectFromBus(u"holder"_s);
    QDBusConnection probe = m_bus.connect(u"probe"_s);
    EXPECT_TRUE(waitUntil(
        [&] { return probe.interface()->servicePid(MprisNames::adapterService).value() == uint(stream.processId()); }));
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return tidal.currentIndex() == 2; }));
    EXPECT_FALSE(stream.hasEnded());
    QDBusConnection::disconnectFromBus(probe.name());
}

// The stream ends, with a failure, when its session bus goes: Vellum then starts another.
TEST_F(NowPlayingStreamTest, TheStreamEndsWhenTheBusGoes)
{
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return p.isEmpty(); }));
    QDBusConnection probe = m_bus.connect(u"probe"_s);
    const QDBusReply<uint> daemon = probe.interface()->servicePid(MprisNames::busService);
    QDBusConnection::disconnectFromBus(probe.name());
    ASSERT_TRUE(daemon.isValid());
    ASSERT_EQ(::kill(pid_t(daemon.value()), SIGKILL), 0);
    EXPECT_TRUE(waitUntil([&] { return stream.hasEnded(); }, 5s));
    EXPECT_NE(stream.exitCode(), 0);
}

}  // namespace
