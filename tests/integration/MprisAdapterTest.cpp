// The Linux now-playing adapter against real MPRIS players on a private session bus: the
// perl script and its helper, run with the command lines Vellum uses, and players published
// by this test process (each on a bus connection of its own) or the demo player program.

#include "AdapterClient.h"
#include "DemoPlayer.h"
#include "LoopbackHttpServer.h"
#include "MprisNames.h"
#include "MprisService.h"
#include "NowPlaying.h"
#include "NowPlayingStore.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString adapterDir = QStringLiteral(VELLUM_ADAPTER_DIR);
const QString script = adapterDir + u"/mediaremote-adapter.pl"_s;
const QString framework = adapterDir + u"/MediaRemoteAdapter.framework"_s;
const QString helper = framework + u"/mpris-now-playing"_s;

DemoTrack track(int number, const QString& artUrl = {})
{
    return DemoTrack{u"/app/vellum/test/track/%1"_s.arg(number), u"Song %1"_s.arg(number),
                     {u"Artist %1"_s.arg(number), u"Guest"_s}, u"Album %1"_s.arg(number), 180'000'000, artUrl};
}

std::vector<DemoTrack> tracks(int count)
{
    std::vector<DemoTrack> list;
    for (int number = 1; number <= count; ++number)
        list.push_back(track(number));
    return list;
}

QString title(const QJsonObject& payload)
{
    return payload.value(u"title"_s).toString();
}

QString bundle(const QJsonObject& payload)
{
    return payload.value(u"bundleIdentifier"_s).toString();
}

bool playing(const QJsonObject& payload)
{
    return payload.value(u"playing"_s).toBool();
}

// The adapter in stream mode, its lines' payloads collected as they arrive.
class Stream {
public:
    Stream()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QJsonObject envelope = QJsonDocument::fromJson(m_process.readLine()).object();
                EXPECT_EQ(envelope.value(u"type"_s).toString(), u"data"_s);
                m_payloads.push_back(envelope.value(u"payload"_s).toObject());
            }
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QString::fromLatin1(AdapterClient::perlPath),
                        {script, framework, u"stream"_s, u"--no-diff"_s, u"--debounce=200"_s});
    }

    ~Stream()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    const std::vector<QJsonObject>& payloads() const { return m_payloads; }
    qint64 processId() const { return m_process.processId(); }  // the helper's: the script execs it
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }

    // The first payload from the `from`-th on that satisfies `accept`, waiting for it.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& accept, std::size_t from = 0,
                                       std::chrono::milliseconds timeout = 10s)
    {
        std::optional<QJsonObject> found;
        waitUntil([&] {
            for (std::size_t i = from; i < m_payloads.size(); ++i) {
                if (accept(m_payloads[i])) {
                    found = m_payloads[i];
                    return true;
                }
            }
            return false;
        }, timeout);
        return found;
    }

    std::optional<QJsonObject> waitForTitle(const QString& text, std::size_t from = 0, std::chrono::milliseconds timeout = 10s)
    {
        return waitFor([&](const QJsonObject& payload) { return title(payload) == text; }, from, timeout);
    }

private:
    QProcess m_process;
    std::vector<QJsonObject> m_payloads;
};

// A player in name only, on a bus connection of its own: it counts the reads it is asked
// for per interface and answers them as a player that plays and tells nothing more, or holds its answers while held,
// or never answers when silent. It sends the property changes the test asks for. Its name
// can be taken over by another, and it takes it back on publish().
class CountingPlayer : public QDBusVirtualObject {
public:
    enum class Answers { always, never };

    CountingPlayer(const PrivateBus& bus, const QString& connectionName, const QString& instance, Answers answers)
        : m_connection(bus.connect(connectionName))
        , m_busName(MprisNames::busNamePrefix + instance)
        , m_answers(answers)
    {
        EXPECT_TRUE(m_connection.registerVirtualObject(MprisNames::objectPath, this));
        publish();
    }

    ~CountingPlayer() override { QDBusConnection::disconnectFromBus(m_connection.name()); }

    void publish()
    {
        EXPECT_TRUE(m_connection.interface()
                        ->registerService(m_busName, QDBusConnectionInterface::ReplaceExistingService,
                                          QDBusConnectionInterface::AllowReplacement)
                        .isValid());
    }

    int reads(const QString& interface) const { return m_reads.value(interface); }

    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        for (const QDBusMessage& read : std::exchange(m_held, {}))
            answer(read);
    }

    void announce(const QString& interface, const QString& property)
    {
        QDBusMessage changed = QDBusMessage::createSignal(MprisNames::objectPath, MprisNames::propertiesInterface,
                                                          u"PropertiesChanged"_s);
        changed << interface << QVariantMap{{property, QVariant::fromValue(QDBusVariant(u"changed"_s))}} << QStringList();
        m_connection.send(changed);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != u"GetAll"_s)
            return false;
        ++m_reads[message.arguments().value(0).toString()];
        if (m_answers == Answers::always && !m_holding)
            answer(message);
        else if (m_answers == Answers::always)
            m_held.push_back(message);
        return true;
    }

private:
    void answer(const QDBusMessage& read)
    {
        QVariantMap properties;
        if (read.arguments().value(0).toString() == MprisNames::playerInterface)
            properties.insert(u"PlaybackStatus"_s, u"Playing"_s);
        m_connection.send(read.createReply(QVariant::fromValue(properties)));
    }

    QDBusConnection m_connection;
    QString m_busName;
    Answers m_answers;
    bool m_holding = false;
    std::vector<QDBusMessage> m_held;
    QHash<QString, int> m_reads;
};

class MprisAdapterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bus.isRunning()); }

    void TearDown() override
    {
        for (const auto& [name, player] : m_players)
            QDBusConnection::disconnectFromBus(name);
    }

    // A player published on a bus connection of its own, as another program would be.
    DemoPlayer& addPlayer(const MprisIdentity& identity, std::vector<DemoTrack> list = tracks(3))
    {
        Published& published = m_players[identity.instance];
        published.player = std::make_unique<DemoPlayer>(std::move(list));
        published.service = std::make_unique<MprisService>(published.player.get(), identity);
        EXPECT_TRUE(published.service->publish(m_bus.connect(identity.instance)));
        return *published.player;
    }

    DemoPlayer& addPlayer(const QString& instance, const QString& desktopEntry, std::vector<DemoTrack> list = tracks(3))
    {
        return addPlayer(MprisIdentity{instance, desktopEntry, instance}, std::move(list));
    }

    void removePlayer(const QString& instance)
    {
        QDBusConnection::disconnectFromBus(instance);
        m_players.erase(instance);
    }

    // Runs `send <argument>` and waits for it to end, serving the players meanwhile.
    int send(const QString& argument) { return runOnce({u"send"_s, argument}); }
    // The same for `seek <arguments>`.
    int seek(const QStringList& arguments) { return runOnce(QStringList{u"seek"_s} + arguments); }

    int runOnce(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLatin1(AdapterClient::perlPath), QStringList{script, framework} + arguments);
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    PrivateBus m_bus;
    QTemporaryDir m_files;

private:
    struct Published {
        std::unique_ptr<DemoPlayer> player;
        std::unique_ptr<MprisService> service;
    };
    std::map<QString, Published> m_players;
};

TEST_F(MprisAdapterTest, PayloadDescribesThePlayer)
{
    const QString coverPath = m_files.filePath(u"cover.png"_s);
    QFile cover(coverPath);
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write("not really a png, the adapter does not care");
    cover.close();
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s, {track(1, QUrl::fromLocalFile(coverPath).toString())});
    player.play();

    Stream stream;
    const std::optional<QJsonObject> payload = stream.waitForTitle(u"Song 1"_s);
    ASSERT_TRUE(payload);
    EXPECT_EQ(bundle(*payload), u"com.tidal.desktop"_s);
    EXPECT_EQ(payload->value(u"artist"_s).toString(), u"Artist 1, Guest"_s);
    EXPECT_EQ(payload->value(u"album"_s).toString(), u"Album 1"_s);
    EXPECT_EQ(payload->value(u"duration"_s).toDouble(), 180.0);
    EXPECT_EQ(payload->value(u"contentItemIdentifier"_s).toString(), u"/app/vellum/test/track/1"_s);
    EXPECT_EQ(payload->value(u"artworkData"_s).toString().toLatin1(), QByteArray("not really a png, the adapter does not care").toBase64());
    EXPECT_TRUE(playing(*payload));
    EXPECT_EQ(payload->value(u"playbackRate"_s).toDouble(), 1.0);

    // The timestamp is a whole second, and the position carried forward from it is the
    // player's position now.
    const QString timestamp = payload->value(u"timestamp"_s).toString();
    ASSERT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s).match(timestamp).hasMatch()) << timestamp.toStdString();
    const double sampledAt = double(QDateTime::fromString(timestamp, Qt::ISODate).toMSecsSinceEpoch()) / 1000.0;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const double carriedForward = payload->value(u"elapsedTime"_s).toDouble() + (now - sampledAt);
    EXPECT_NEAR(carriedForward, double(player.positionMicroseconds()) / 1e6, 0.25);
}

TEST_F(MprisAdapterTest, ChangesWithinTheDebounceWindowMakeOneLine)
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
    const auto seeked = stream.waitFor([](const QJsonObject& p) { return p.value(u"elapsedTime"_s).toDouble() >= 60; }, before + 1);
    ASSERT_TRUE(seeked);
    EXPECT_EQ(stream.payloads().size(), before + 2);
}

TEST_F(MprisAdapterTest, NoPlayerIsAnEmptyPayload)
{
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return p.isEmpty(); }));
    addPlayer(u"tidal"_s, u"com.tidal.desktop"_s).play();
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));
    const std::size_t before = stream.payloads().size();
    removePlayer(u"tidal"_s);
    EXPECT_TRUE(stream.waitFor([](const QJsonObject& p) { return p.isEmpty(); }, before));
}

TEST_F(MprisAdapterTest, CommandsReachThePlayerTheStreamNames)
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

    const std::size_t before = stream.payloads().size();
    player.setShuffle(true);
    player.setLoopStatus(u"Track"_s);
    EXPECT_TRUE(stream.waitFor([](const QJsonObject& p) {
        return p.value(u"shuffle"_s) == QJsonValue(true) && p.value(u"repeat"_s) == QJsonValue(u"one"_s);
    }, before));

    // High Tide has neither setting.
    DemoPlayer& highTide = addPlayer(MprisIdentity::of(MprisProfile::highTide));
    highTide.play();
    const auto told = stream.waitFor([](const QJsonObject& p) { return bundle(p) == TidalIdentity::bundleIdentifier && p.contains(u"title"_s) && !p.contains(u"shuffle"_s); }, before);
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->contains(u"repeat"_s));
}

TEST_F(MprisAdapterTest, ASeekMovesTheTrackItNamesAndNoOther)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    player.pause();
    const auto at = [&](double seconds) {
        return waitUntil([&] { return std::abs(double(player.positionMicroseconds()) / 1e6 - seconds) < 0.01; });
    };

    // No stream: `seek` finds the player itself.
    EXPECT_EQ(seek({u"50"_s}), 0);
    EXPECT_TRUE(at(50));

    Stream stream;
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));
    EXPECT_EQ(seek({u"93.5"_s, u"/app/vellum/test/track/1"_s}), 0);
    EXPECT_TRUE(at(93.5));
    // Meant for a track that no longer plays: nothing moves. Then one for the track that does,
    // handled after the first: one move in all.
    QSignalSpy moves(&player, &DemoPlayer::seeked);
    EXPECT_EQ(seek({u"10"_s, u"/app/vellum/test/track/2"_s}), 0);
    EXPECT_EQ(seek({u"20"_s}), 0);
    EXPECT_TRUE(at(20));
    EXPECT_EQ(moves.size(), 1);

    for (const QStringList& refused : {QStringList{u"-5"_s}, QStringList{u"1e2"_s}, QStringList{}})
        EXPECT_EQ(seek(refused), 2) << refused.join(u' ').toStdString();
    EXPECT_TRUE(at(20));
}

TEST_F(MprisAdapterTest, WithoutAStreamSendPicksAPlayingPlayerElseAPausedOne)
{
    EXPECT_EQ(send(u"4"_s), 0);  // no player at all

    DemoPlayer& paused = addPlayer(u"paused"_s, u"one"_s);
    DemoPlayer& playing = addPlayer(u"playing"_s, u"two"_s);
    paused.play();
    paused.pause();
    playing.play();
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return playing.currentIndex() == 1; }));
    EXPECT_EQ(paused.currentIndex(), 0);

    playing.stop();
    EXPECT_EQ(send(u"2"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return paused.isPlaying(); }));
    EXPECT_FALSE(playing.isPlaying());
}

TEST_F(MprisAdapterTest, TheCurrentPlayerIsTheOneThatLastStartedPlaying)
{
    DemoPlayer& tidal = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    DemoPlayer& other = addPlayer(u"other"_s, u"org.example.Other"_s);
    Stream stream;
    tidal.play();
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"com.tidal.desktop"_s && playing(p); }));

    const auto reportedSince = [&](std::size_t from, const QString& bundleIdentifier, bool isPlaying) {
        return stream.waitFor(
            [&](const QJsonObject& p) { return bundle(p) == bundleIdentifier && playing(p) == isPlaying; }, from);
    };
    const auto nextFrom = [&](const QString& bundleIdentifier, bool isPlaying) {
        return reportedSince(stream.payloads().size(), bundleIdentifier, isPlaying);
    };

    other.play();
    EXPECT_TRUE(nextFrom(u"org.example.Other"_s, true)) << "a player that starts playing becomes current";
    other.pause();
    EXPECT_TRUE(nextFrom(u"com.tidal.desktop"_s, true)) << "while another plays, a paused player is not current";

    // The stream names TIDAL now, so a command goes there and not to the other player.
    // Counted before sending: the stream may report the pause while `send` still waits for
    // its process to end.
    const std::size_t beforeSend = stream.payloads().size();
    EXPECT_EQ(send(u"2"_s), 0);
    EXPECT_TRUE(reportedSince(beforeSend, u"com.tidal.desktop"_s, false)) << "with none playing, the last that played stays";
    EXPECT_FALSE(tidal.isPlaying());
    EXPECT_FALSE(other.isPlaying());

    other.play();
    EXPECT_TRUE(nextFrom(u"org.example.Other"_s, true));
    removePlayer(u"other"_s);
    EXPECT_TRUE(nextFrom(u"com.tidal.desktop"_s, false)) << "a player that leaves hands over";
}

// While another player is current, TIDAL's own changes are told each in a line of TIDAL's,
// followed by the current player's line, so that Vellum knows TIDAL's state and still which
// player is current; so is TIDAL leaving the bus.
TEST_F(MprisAdapterTest, TidalIsFollowedBehindTheCurrentPlayerUntilItLeaves)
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
    EXPECT_EQ(first->value(u"contentItemIdentifier"_s).toString(), u"/org/mpris/MediaPlayer2/CurrentTrack"_s);

    std::size_t before = stream.payloads().size();
    player.next();
    const auto second = stream.waitForTitle(u"Song 2"_s, before);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->contains(u"contentItemIdentifier"_s));

    removePlayer(highTide.instance);
    before = stream.payloads().size();
    addPlayer(highTide).play();
    const auto back = stream.waitForTitle(u"Song 1"_s, before);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->contains(u"contentItemIdentifier"_s));
}

TEST_F(MprisAdapterTest, ArtworkThatIsNotASmallRegularFileIsLeftOut)
{
    const QString fifo = m_files.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = m_files.filePath(u"large.png"_s);
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(largeFile.resize(8 * 1024 * 1024 + 1));
    largeFile.close();
    const QString small = m_files.filePath(u"small.png"_s);
    QFile smallFile(small);
    ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly));
    smallFile.write("cover");
    smallFile.close();

    const QString refused[] = {m_files.path(), fifo, u"/dev/zero"_s, large};
    std::vector<DemoTrack> list;
    for (const QString& path : refused)
        list.push_back(track(int(list.size()) + 1, QUrl::fromLocalFile(path).toString()));
    list.push_back(track(int(list.size()) + 1, QUrl::fromLocalFile(small).toString()));
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s, list);
    player.play();

    Stream stream;
    for (std::size_t index = 0; index < list.size(); ++index) {
        SCOPED_TRACE(list[index].artUrl.toStdString());
        if (index > 0)
            player.next();
        const auto payload = stream.waitForTitle(list[index].title);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->contains(u"artworkData"_s), index == list.size() - 1);
    }
}

// A player name that never answers, always on the bus but taken over by a new owner every
// 500 ms, holds no line up: TIDAL's track changes keep coming within the debounce window
// and the settle wait.
TEST_F(MprisAdapterTest, APlayerThatNeverAnswersHoldsNoLineUp)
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
TEST_F(MprisAdapterTest, ACurrentPlayerForeverBeingReadHoldsNoLineUp)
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

// Changes announced while a read is under way lead to one more read, however many they
// are, on the root interface as on the player's.
TEST_F(MprisAdapterTest, AFloodOfChangesLeadsToOneMoreRead)
{
    CountingPlayer flooding(m_bus, u"flooding"_s, u"flooding"_s, CountingPlayer::Answers::always);
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"flooding"_s; }));
    ASSERT_EQ(flooding.reads(MprisNames::rootInterface), 1);
    ASSERT_EQ(flooding.reads(MprisNames::playerInterface), 1);

    flooding.hold();
    for (int count = 0; count < 200; ++count) {
        flooding.announce(MprisNames::rootInterface, u"Identity"_s);
        flooding.announce(MprisNames::playerInterface, u"PlaybackStatus"_s);
    }
    // Once the last signal's read comes, the adapter has seen every signal before it.
    flooding.announce(MprisNames::playerInterface, u"Metadata"_s);
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 2; }));
    flooding.release();
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 3; }));
    // The same again, for the read that followed the flood to have been asked for.
    flooding.announce(MprisNames::playerInterface, u"Metadata"_s);
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 4; }));
    EXPECT_EQ(flooding.reads(MprisNames::rootInterface), 3) << "the first, the one under way, one more";
    EXPECT_EQ(flooding.reads(MprisNames::playerInterface), 4);
}

// The command name is the stream's alone: another client asking to replace it is refused,
// and a command still reaches TIDAL.
TEST_F(MprisAdapterTest, NoOtherClientTakesTheCommandNameOver)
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
TEST_F(MprisAdapterTest, AStreamQueuesForTheCommandNameAndSendSkipsAHolderThatIsNoStream)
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
    EXPECT_TRUE(waitUntil([&] {
        return probe.interface()->servicePid(MprisNames::adapterService).value() == uint(stream.processId());
    }));
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return tidal.currentIndex() == 2; }));
    EXPECT_FALSE(stream.hasEnded());
    QDBusConnection::disconnectFromBus(probe.name());
}

// The stream ends, with a failure, when its session bus goes: Vellum then starts another.
TEST_F(MprisAdapterTest, TheStreamEndsWhenTheBusGoes)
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

TEST_F(MprisAdapterTest, TheHelperEndsWhenItsReaderGoes)
{
    QProcess pipeline;
    pipeline.start(u"/bin/sh"_s, {u"-c"_s, u"\"$0\" stream --debounce=0 | head -n 1 >/dev/null"_s, helper});
    EXPECT_TRUE(waitUntil([&] { return pipeline.state() == QProcess::NotRunning; }));
    EXPECT_EQ(pipeline.exitCode(), 0);
}

TEST_F(MprisAdapterTest, MissingFrameworkFailsWithAMessage)
{
    QProcess process;
    process.start(QString::fromLatin1(AdapterClient::perlPath),
                  {script, m_files.filePath(u"missing.framework"_s), u"stream"_s});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("no framework folder"));
}

// The demo player program, playing, on the test's bus.
void startDemoPlayer(QProcess& demo, const QString& coverDirectory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    demo.setProcessEnvironment(environment);
    demo.setProcessChannelMode(QProcess::ForwardedChannels);
    demo.start(QStringLiteral(VELLUM_DEMO_PLAYER), {u"--hidden"_s, u"--play"_s, u"--cover-dir"_s, coverDirectory});
}

// Vellum's own client, running the installed adapter, follows the demo player program.
TEST_F(MprisAdapterTest, AdapterClientFollowsTheDemoPlayer)
{
    QProcess demo;
    startDemoPlayer(demo, m_files.path());

    Collector<NowPlaying> records;
    std::unique_ptr<AdapterClient> client = AdapterClient::create(
        [&](const Payload& payload) { records.add(NowPlaying::from(payload)); }, adapterDir);
    ASSERT_NE(client, nullptr);
    client->startStream();
    const bool followed = waitUntil([&] {
        for (const NowPlaying& record : records.values()) {
            if (record.isTidal() && record.hasTrack() && record.isPlaying() && record.duration.has_value())
                return true;
        }
        return false;
    });
    EXPECT_TRUE(followed);
    client.reset();
    demo.terminate();
    demo.waitForFinished(5000);
}

// Vellum's store, through the installed adapter, against a player on the bus: a burst of
// presses is one PlayPause, by one command process, and the stream goes on meanwhile.
TEST_F(MprisAdapterTest, ABurstOfPressesIsOnePlayPauseAndTheStreamGoesOn)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    int playPauses = 0;
    QObject::connect(&player, &DemoPlayer::propertiesChanged, [&](const QVariantMap& changed) {
        playPauses += changed.contains(u"PlaybackStatus"_s) ? 1 : 0;
    });
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = adapterDir,
                                                   .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_NE(store.adapter(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return store.now().title == u"Song 1"_s && store.now().isPlaying(); }, 15s));
    QSignalSpy processes(store.adapter(), &AdapterClient::commandStarted);

    for (int i = 0; i < 300; ++i)
        store.togglePlayPause();
    // Commands run in the order given: once the player is on the next track, the burst is done.
    store.next();
    ASSERT_TRUE(waitUntil([&] { return player.currentIndex() == 1; }, 15s));
    EXPECT_EQ(playPauses, 1);
    EXPECT_EQ(processes.size(), 2);
    EXPECT_TRUE(waitUntil([&] { return store.now().title == u"Song 2"_s && !store.now().isPlaying(); }))
        << "the stream told " << store.now().title.value_or(u"nothing"_s).toStdString();
}

// The store, through the installed adapter, follows the demo player program; when that
// process dies the adapter reports TIDAL without a track, then no player, and a demo player
// started afterwards is followed by the same adapter process.
TEST_F(MprisAdapterTest, TheStoreFollowsTheDemoPlayerAcrossItsDeathAndReturn)
{
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = adapterDir,
                                                   .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_NE(store.adapter(), nullptr);
    QSignalSpy adapterStarts(store.adapter(), &AdapterClient::streamStarted);
    QSignalSpy nowChanges(&store, &NowPlayingStore::nowChanged);
    const auto followsAPlayingTidal = [&] {
        return store.activeBundleID() == TidalIdentity::bundleIdentifier && store.now().hasTrack()
            && store.now().isPlaying();
    };

    QProcess first;
    startDemoPlayer(first, m_files.path());
    ASSERT_TRUE(waitUntil(followsAPlayingTidal, 15s));

    first.kill();
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitUntil([&] { return !store.activeBundleID().has_value(); }, 15s)) << "no player reported";
    EXPECT_FALSE(store.now().hasTrack()) << "TIDAL's last track outlived its player";
    const qsizetype changesWhileGone = nowChanges.size();

    QProcess second;
    startDemoPlayer(second, m_files.path());
    EXPECT_TRUE(waitUntil([&] { return nowChanges.size() > changesWhileGone && followsAPlayingTidal(); }, 15s));
    EXPECT_EQ(adapterStarts.size(), 1) << "the adapter followed without a restart";
    second.terminate();
    second.waitForFinished(5000);
}

}  // namespace
