// The demo player: its playback rules in process, the shapes its profiles give it on a
// private bus, and its MPRIS face as an independent client (playerctl) sees it, with the
// real program on a private bus.

#include "DemoPlayer.h"
#include "DemoPlaylist.h"
#include "MprisNames.h"
#include "MprisService.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Positions and lengths in these tests are whole microseconds, so the cases can compare them
// exactly: 40 * second is 40,000,000.
constexpr qint64 millisecond = 1000;  // in microseconds
constexpr qint64 second = 1000 * millisecond;
constexpr qint64 tenMinutes = 600 * second;

// Track i gets the id "/test/track/i" and the title "Track i", and tests that write such ids out
// by hand depend on that pattern. The catalogue id is not set here; the profile fixture adds it
// where the published track id depends on it.
std::vector<DemoTrack> tracksOfLengths(const std::vector<qint64>& lengths)
{
    std::vector<DemoTrack> tracks;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const QString number = QString::number(i);
        tracks.push_back({QStringLiteral("/test/track/") + number, QStringLiteral("Track ") + number,
            {QStringLiteral("Artist")}, QStringLiteral("Album"), lengths[i], {}});
    }
    return tracks;
}

// The newest value the player announced for a property, or nothing.
QVariant lastAnnounced(const QSignalSpy& changes, const QString& property)
{
    // Searches from the newest signal back, because each one carries a map of changed properties
    // that may lack the one asked for. The first map that contains it therefore holds its latest
    // value.
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        const QVariantMap changed = change->at(0).toMap();
        if (changed.contains(property))
            return changed.value(property);
    }
    // An invalid QVariant stands for "never announced"; callers test it with isValid() to prove
    // that a property was left out.
    return {};
}

// The track id is held as a D-Bus object path, not a string, so it has to be taken out as
// QDBusObjectPath before its text can be compared.
QString trackIdOf(const QVariant& metadata)
{
    return metadata.toMap().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

// One row of the track-end table. The track at startIndex lasts 50 ms so that it really ends
// during the test, while its neighbour lasts ten minutes and so cannot end before the checks.
struct TrackEndCase {
    const char* name;
    std::vector<qint64> lengths;
    int startIndex;
    QString loopStatus;
    int expectedIndex;
    QString expectedStatus;
    bool restartsTrack;  // the same track again, announced by seeked(0)
};

TEST(DemoPlayerRulesTest, TheEndOfATrackFollowsTheLoopStatus)
{
    const TrackEndCase cases[] = {
        {"without repeat, the next track", {50 * millisecond, tenMinutes}, 0, "None", 1, "Playing", false},
        {"without repeat, stopped after the last", {tenMinutes, 50 * millisecond}, 1, "None", 1, "Stopped", false},
        {"repeating the playlist, wraps to the first", {tenMinutes, 50 * millisecond}, 1, "Playlist", 0, "Playing",
            false},
        {"repeating the track, the same track again", {50 * millisecond, tenMinutes}, 0, "Track", 0, "Playing", true},
    };
    // Each row gets a fresh player, so no loop status, index or signal carries over from the row
    // before.
    for (const TrackEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoPlayer player(tracksOfLengths(c.lengths));
        player.setLoopStatus(c.loopStatus);
        // Reaches the starting track before play() and before the spies exist, so these moves are
        // not counted among the signals under test.
        for (int i = 0; i < c.startIndex; ++i)
            player.next();
        QSignalSpy changes(&player, &DemoPlayer::propertiesChanged);
        QSignalSpy seeks(&player, &DemoPlayer::seeked);
        player.play();

        // A repeated track keeps its index and its Playing status, so those would match at once
        // and prove nothing; only seeked shows that the end was reached. In the other rows the
        // index or the status has to change: stopping after the last track leaves index 1 as it
        // was, and the wait ends on "Stopped".
        ASSERT_TRUE(waitUntil([&] {
            if (c.restartsTrack)
                return !seeks.isEmpty();
            return player.currentIndex() == c.expectedIndex && player.playbackStatus() == c.expectedStatus;
        }));
        EXPECT_EQ(player.currentIndex(), c.expectedIndex);
        EXPECT_EQ(player.playbackStatus(), c.expectedStatus);
        EXPECT_EQ(lastAnnounced(changes, QStringLiteral("PlaybackStatus")).toString(), c.expectedStatus);
        // Repeating a track announces a jump to 0 but no Metadata, since the track is still the
        // same one. The first signal is read instead of checking a count, because a 50 ms track
        // may come round again.
        if (c.restartsTrack) {
            EXPECT_EQ(seeks.first().at(0).toLongLong(), 0);
            EXPECT_FALSE(lastAnnounced(changes, QStringLiteral("Metadata")).isValid());
        } else if (c.expectedIndex != c.startIndex) {
            // Runs just for rows that change track. The row that stops after the last track has
            // equal start and expected indexes, so its Metadata is not checked.
            EXPECT_EQ(trackIdOf(lastAnnounced(changes, QStringLiteral("Metadata"))),
                player.tracks()[c.expectedIndex].trackId);
        }
    }
}

// One row for previous() on a list of three tracks. The limit is 3 s and is exclusive: at 5 s
// track 1 restarts, at exactly 3 s the player goes to track 0.
struct PreviousCase {
    const char* name;
    int startIndex;
    qint64 position;
    QString loopStatus;
    int expectedIndex;
    bool restartsTrack;
};

TEST(DemoPlayerRulesTest, PreviousRestartsTheTrackOrGoesToTheOneBefore)
{
    const PreviousCase cases[] = {
        {"past 3 s, back to the start", 1, 5 * second, "None", 1, true},
        {"at 3 s, the track before", 1, 3 * second, "None", 0, false},
        {"first track, back to its start", 0, 1 * second, "None", 0, true},
        {"first track, repeating the playlist, the last", 0, 1 * second, "Playlist", 2, false},
    };
    for (const PreviousCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoPlayer player(tracksOfLengths({tenMinutes, tenMinutes, tenMinutes}));  // paused: the position holds
        player.setLoopStatus(c.loopStatus);
        for (int i = 0; i < c.startIndex; ++i)
            player.next();
        // setPosition takes the id of the track it is meant for, so the current track's id is
        // passed. It comes before the spies because a successful jump emits seeked, which would
        // spoil the count below.
        player.setPosition(player.currentTrack().trackId, c.position);
        QSignalSpy changes(&player, &DemoPlayer::propertiesChanged);
        QSignalSpy seeks(&player, &DemoPlayer::seeked);

        player.previous();

        EXPECT_EQ(player.currentIndex(), c.expectedIndex);
        EXPECT_EQ(player.positionMicroseconds(), 0);
        // The two outcomes exclude each other: a restart emits one seeked and no Metadata, a
        // change of track emits Metadata and no seeked. For the last row, index 0 at 1 s with
        // "Playlist" wraps to index 2, with no seeked.
        ASSERT_EQ(seeks.size(), c.restartsTrack ? 1 : 0);
        EXPECT_EQ(lastAnnounced(changes, QStringLiteral("Metadata")).isValid(), !c.restartsTrack);
    }
}

// One row of a jump made from 10 s into the first of two ten-minute tracks. The flag seeked tells
// whether the jump must be announced; a jump that is ignored or that changes the track must not
// be.
struct JumpCase {
    const char* name;
    std::function<void(DemoPlayer&)> jump;
    int expectedIndex;
    qint64 expectedPosition;
    bool seeked;
};

TEST(DemoPlayerRulesTest, SeekAndSetPositionStayWithinTheTrack)
{
    const QString firstTrack = QStringLiteral("/test/track/0");
    // Seeks are relative and positions absolute. From 10 s, +30 s gives 40 s, -30 s would give -20
    // s and is held at 0, and +600 s gives 610 s, beyond the 600 s track, so track 1 starts at 0.
    // An absolute position outside the track is ignored instead of clamped, even by a single
    // microsecond, and 10 s stays.
    const JumpCase cases[] = {
        {"seek forward", [](DemoPlayer& p) { p.seek(30 * second); }, 0, 40 * second, true},
        {"seek before the start stops at 0", [](DemoPlayer& p) { p.seek(-30 * second); }, 0, 0, true},
        {"seek past the end goes to the next track", [](DemoPlayer& p) { p.seek(tenMinutes); }, 1, 0, false},
        {"set position", [&](DemoPlayer& p) { p.setPosition(firstTrack, 90 * second); }, 0, 90 * second, true},
        {"set position for another track is ignored",
            [](DemoPlayer& p) { p.setPosition(QStringLiteral("/test/track/1"), 90 * second); }, 0, 10 * second, false},
        {"set position past the end is ignored", [&](DemoPlayer& p) { p.setPosition(firstTrack, tenMinutes + 1); }, 0,
            10 * second, false},
        {"set position before the start is ignored", [&](DemoPlayer& p) { p.setPosition(firstTrack, -1); }, 0,
            10 * second, false},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoPlayer player(tracksOfLengths({tenMinutes, tenMinutes}));
        // The starting jump is made before the spy is created, so its own seeked does not count.
        player.setPosition(firstTrack, 10 * second);
        QSignalSpy seeks(&player, &DemoPlayer::seeked);

        c.jump(player);

        EXPECT_EQ(player.currentIndex(), c.expectedIndex);
        EXPECT_EQ(player.positionMicroseconds(), c.expectedPosition);
        // An assertion, because first() below must not be called on an empty spy.
        ASSERT_EQ(seeks.size(), c.seeked ? 1 : 0);
        if (c.seeked) {
            EXPECT_EQ(seeks.first().at(0).toLongLong(), c.expectedPosition);
        }
    }
}

// One profile and the shape it must show on the bus. The name also becomes the suffix of the
// test's name, so it may hold only letters, digits and underscores.
struct ProfileCase {
    const char* name;
    MprisProfile profile;
    bool hasPlaybackSettings;  // Shuffle, LoopStatus and Rate
    QString firstTrackId;
    QString secondTrackId;  // after Next
    bool answersUnknownWithFalse;
};

// A player of each profile published in this process, read and driven over the bus as a client
// sees it: the properties it lists, its track ids across a Next, and what it does with a Get
// or a Set of a property it lacks.
class DemoPlayerProfileTest : public testing::TestWithParam<ProfileCase> {
protected:
    // The order matters: the bus must run before anything connects, and the player must exist
    // before the service is given a pointer to it. Player and client use separate named
    // connections, so calls between them travel over the bus.
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isRunning());
        std::vector<DemoTrack> tracks = tracksOfLengths({tenMinutes, tenMinutes});
        // The tidalHifi profile's expected ids are built from these: "101" becomes
        // "/org/mpris/MediaPlayer2/track/101". The demo profile shows the plain track id instead.
        tracks[0].catalogueId = QStringLiteral("101");
        tracks[1].catalogueId = QStringLiteral("102");
        m_player.emplace(std::move(tracks));
        m_identity = MprisIdentity::of(GetParam().profile);
        m_service.emplace(&*m_player, m_identity);
        ASSERT_TRUE(m_service->publish(m_bus.connect(QStringLiteral("profile-player"))));
        m_client.emplace(m_bus.connect(QStringLiteral("profile-client")));
    }

    // The service goes first, while its connection and its player still exist. Qt keeps a named
    // connection until it is disconnected by name, and the next profile uses the same two names on
    // a new bus, so both have to be let go here.
    void TearDown() override
    {
        m_service.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("profile-player"));
        QDBusConnection::disconnectFromBus(QStringLiteral("profile-client"));
    }

    // Calls the player, serving it meanwhile (it answers from this thread).
    QDBusMessage call(const QString& interface, const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(m_service->busName(), MprisNames::objectPath, interface, member);
        message.setArguments(arguments);
        // The call must be asynchronous: a blocking one would hold the very thread that has to
        // answer it, and no reply could come.
        QDBusPendingCall pending = m_client->asyncCall(message);
        // A non-fatal check, because googletest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); })) << member.toStdString();
        return pending.reply();
    }

    QDBusMessage getProperty(const QString& name)
    {
        return call(MprisNames::propertiesInterface, QStringLiteral("Get"), {MprisNames::playerInterface, name});
    }

    QDBusMessage setProperty(const QString& name, const QVariant& value)
    {
        // Set expects its value as a D-Bus variant. Without the QDBusVariant wrapper, a bool would
        // be sent as a plain boolean and the call's signature would differ.
        return call(MprisNames::propertiesInterface, QStringLiteral("Set"),
            {MprisNames::playerInterface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    QVariantMap all(const QString& interface)
    {
        const QDBusMessage reply = call(MprisNames::propertiesInterface, QStringLiteral("GetAll"), {interface});
        // The map arrives still marshalled inside a QDBusArgument, so qdbus_cast is needed to turn
        // it into a QVariantMap.
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    }

    QString trackId()
    {
        // There are two layers to undo: Get answers with a variant, and the map inside it is still
        // marshalled. The id is then read as an object path.
        const QVariantMap metadata = qdbus_cast<QVariantMap>(
            getProperty(QStringLiteral("Metadata")).arguments().value(0).value<QDBusVariant>().variant());
        return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    }

    // Members are destroyed in reverse order, so the bus outlives the connections to it and the
    // player outlives the service, even if SetUp stops halfway.
    PrivateBus m_bus;
    MprisIdentity m_identity;
    std::optional<DemoPlayer> m_player;
    std::optional<MprisService> m_service;
    std::optional<QDBusConnection> m_client;
};

TEST_P(DemoPlayerProfileTest, ShowsItsClientsShape)
{
    const ProfileCase& c = GetParam();

    const QVariantMap root = all(MprisNames::rootInterface);
    EXPECT_EQ(root.value(QStringLiteral("Identity")).toString(), m_identity.identity);
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), m_identity.desktopEntry);
    // Checks that the advertised desktop entry and bus name together are enough for the matching
    // code to recognise the player.
    EXPECT_TRUE(TidalIdentities().matchesPlayer(m_identity.desktopEntry, m_service->busName()))
        << "Vellum would not take " << m_identity.desktopEntry.toStdString() << " for TIDAL";

    const QVariantMap player = all(MprisNames::playerInterface);
    // GetAll and the introspection data are two separate descriptions of the player, and a client
    // may rely on either, so both must list or lack the same settings.
    const QDBusMessage introspected =
        call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString introspection = introspected.arguments().value(0).toString();
    for (const QString& name : {QStringLiteral("Shuffle"), QStringLiteral("LoopStatus"), QStringLiteral("Rate")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(player.contains(name), c.hasPlaybackSettings);
        // The search text includes both quotes around the name, so a longer property name that
        // merely starts with it does not match.
        EXPECT_EQ(introspection.contains(QStringLiteral("<property name=\"%1\"").arg(name)), c.hasPlaybackSettings);
    }
    // Volume is present in each profile here, which also shows that the two lookups above can find
    // a property when there is one.
    EXPECT_TRUE(player.contains(QStringLiteral("Volume")));
    EXPECT_TRUE(introspection.contains(QStringLiteral("<property name=\"Volume\"")));

    EXPECT_EQ(trackId(), c.firstTrackId);
    call(MprisNames::playerInterface, QStringLiteral("Next"));
    // The highTide profile shows the same track id before and after Next, so only the player's own
    // index proves that the track changed.
    EXPECT_EQ(m_player->currentIndex(), 1);
    EXPECT_EQ(trackId(), c.secondTrackId);
    // SetPosition takes the id the client was shown.
    call(MprisNames::playerInterface, QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(c.secondTrackId)), QVariant::fromValue(qlonglong(42 * second))});
    // The id sent is the one the profile shows, which may differ from the player's own
    // "/test/track/1", so reaching 42 s shows that it was accepted for the current track. The
    // value can be compared exactly because the player was never started.
    EXPECT_EQ(m_player->positionMicroseconds(), 42 * second);

    // A property the player lacks: High Tide makes up false, the others say there is none.
    const QDBusMessage lacking =
        getProperty(c.hasPlaybackSettings ? QStringLiteral("NoSuchProperty") : QStringLiteral("Shuffle"));
    if (c.answersUnknownWithFalse) {
        ASSERT_EQ(lacking.type(), QDBusMessage::ReplyMessage) << lacking.errorMessage().toStdString();
        EXPECT_EQ(lacking.arguments().value(0).value<QDBusVariant>().variant(), QVariant(false));
    } else {
        EXPECT_EQ(lacking.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
    }

    // The write gets a normal reply in each profile, even where Shuffle is missing. The player's
    // own state tells the difference: it turns true only where the property exists.
    EXPECT_EQ(setProperty(QStringLiteral("Shuffle"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_player->shuffle(), c.hasPlaybackSettings) << "a player without Shuffle ignores its writes";
    EXPECT_EQ(setProperty(QStringLiteral("Volume"), 0.5).type(), QDBusMessage::ReplyMessage);
    // 0.5 has an exact binary form, so comparing the doubles for equality is sound.
    EXPECT_EQ(m_player->volume(), 0.5);
}

// The last argument names each instance after its case, so a failure shows the profile's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Profiles, DemoPlayerProfileTest,
    testing::Values(ProfileCase{"Demo", MprisProfile::demo, true, QStringLiteral("/test/track/0"),
                        QStringLiteral("/test/track/1"), false},
        ProfileCase{"TidalHifi", MprisProfile::tidalHifi, true, QStringLiteral("/org/mpris/MediaPlayer2/track/101"),
            QStringLiteral("/org/mpris/MediaPlayer2/track/102"), false},
        ProfileCase{"HighTide", MprisProfile::highTide, false, QStringLiteral("/org/mpris/MediaPlayer2/CurrentTrack"),
            QStringLiteral("/org/mpris/MediaPlayer2/CurrentTrack"), true}),
    [](const testing::TestParamInfo<ProfileCase>& param) { return std::string(param.param.name); });

TEST(DemoPlaylistTest, CoversAreKeptWhereAndAsTheProfilesClientKeepsThem)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString base = QStringLiteral("http://127.0.0.1:8080/covers");
    const auto local = [&](const char* name) {
        return QUrl::fromLocalFile(directory.filePath(QString::fromLatin1(name))).toString();
    };
    // The demo and highTide rows expect file addresses inside the directory, while tidalHifi
    // expects an address below the given base. The file names differ, so the three profiles can
    // share one directory.
    const std::pair<MprisProfile, QString> cases[] = {
        {MprisProfile::demo, local("harbour-lights.png")},
        {MprisProfile::tidalHifi, base + QStringLiteral("/310512745.jpg")},
        {MprisProfile::highTide, local("310512745_320.jpg")},
    };
    for (const auto& [profile, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        const std::vector<DemoTrack> tracks = makeDemoPlaylist(directory.path(), profile, base);
        ASSERT_FALSE(tracks.empty());
        EXPECT_EQ(tracks.front().artUrl, expected);
        // A server of the directory at the base answers tidal-hifi's addresses.
        const QString file = directory.filePath(QUrl(expected).fileName());
        // A QImage that cannot be loaded has size 0 by 0, so this one comparison shows that the
        // file exists, can be decoded and has the right size.
        EXPECT_EQ(QImage(file).size(), QSize(600, 600)) << file.toStdString();
    }
}

// The demo-player program on a private bus, driven and read by playerctl.
class DemoPlayerOverMprisTest : public testing::Test {
protected:
    // The same text is passed to the program as --instance and to playerctl as --player, and it is
    // also the last part of busName. The three must stay in step, or the test would wait for or
    // talk to the wrong name.
    static inline const QString instance = QStringLiteral("vellumdemotest");
    static inline const QString busName = QStringLiteral("org.mpris.MediaPlayer2.vellumdemotest");
    static inline const QString connectionName = QStringLiteral("DemoPlayerOverMprisTest");

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isRunning());
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
            << "playerctl is missing; scripts/install-deps installs it";
        // The program writes its covers to one directory and this process builds the expected
        // playlist in another, so a cover found in the player's directory was not put there by the
        // test.
        ASSERT_TRUE(m_playerCovers.isValid() && m_expectedCovers.isValid());
        m_expected = makeDemoPlaylist(m_expectedCovers.path());

        m_connection.emplace(m_bus.connect(connectionName));
        // The watcher is set up before the program starts, so that a quick registration cannot be
        // missed.
        QDBusServiceWatcher watcher(busName, *m_connection, QDBusServiceWatcher::WatchForRegistration);
        bool registered = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();  // with the private bus
        // Lets the Qt program run on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_player.setProcessEnvironment(environment);
        m_player.setProcessChannelMode(QProcess::ForwardedChannels);
        m_player.start(QStringLiteral(VELLUM_DEMO_PLAYER),
            {QStringLiteral("--hidden"), QStringLiteral("--instance=") + instance,
                QStringLiteral("--cover-dir=") + m_playerCovers.path()});
        ASSERT_TRUE(m_player.waitForStarted());
        // Waiting for either event means that a program which exits early fails the test at once
        // instead of using up the whole timeout. The next assertion then tells the two apart.
        ASSERT_TRUE(waitUntil([&] { return registered || m_player.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(registered) << "the demo player ended without taking " << busName.toStdString();
    }

    void TearDown() override
    {
        // Runs after failed tests too, so no process is left behind. The follower never ends by
        // itself; the player has already ended if the test got as far as Quit.
        for (QProcess* process : {&m_follower, &m_player}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        m_connection.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    // Runs playerctl on the demo player to its end; its output, trimmed.
    QString playerctl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=") + instance} + arguments);
        // Blocking is fine here, unlike in the profile fixture, because the player answers from
        // its own process. On a timeout the failure is recorded, the process is killed and
        // whatever it printed so far is returned.
        if (!process.waitForFinished(10000)) {
            ADD_FAILURE() << "playerctl " << arguments.join(QLatin1Char(' ')).toStdString() << " did not finish";
            process.kill();
            process.waitForFinished();
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Starts `playerctl --follow`, which prints a line each time PropertiesChanged says
    // the status or the track changed.
    void followStatusAndTitle()
    {
        m_follower.start(QStringLiteral("playerctl"),
            {QStringLiteral("--player=") + instance, QStringLiteral("--follow"), QStringLiteral("metadata"),
                QStringLiteral("--format"), QStringLiteral("{{status}}|{{title}}")});
        // One signal may bring several lines or part of one. The loop takes the complete lines and
        // keeps only the newest; a partial line stays buffered until the rest arrives.
        QObject::connect(&m_follower, &QProcess::readyReadStandardOutput, [this] {
            while (m_follower.canReadLine())
                m_followed = QString::fromUtf8(m_follower.readLine()).trimmed();
        });
    }

    // Status and title are compared as one line, such as "Playing|" followed by the title, so both
    // must be right at the same moment. Older lines do not matter, since the wait goes on until
    // the latest one matches.
    bool followerShows(const QString& status, const DemoTrack& track)
    {
        return waitUntil([&] { return m_followed == status + QLatin1Char('|') + track.title; });
    }

    // The address the player gives a track's cover: the same file, in its own directory.
    QString playerArtUrl(const DemoTrack& track) const
    {
        // Only the file name is taken from the expected address, because the two playlists differ
        // in their directories.
        return QUrl::fromLocalFile(m_playerCovers.filePath(QUrl(track.artUrl).fileName())).toString();
    }

    PrivateBus m_bus;  // first: the processes below inherit its address
    QTemporaryDir m_playerCovers;
    QTemporaryDir m_expectedCovers;
    std::vector<DemoTrack> m_expected;
    std::optional<QDBusConnection> m_connection;
    QProcess m_player;
    QProcess m_follower;
    QString m_followed;  // the follower's latest line
};

TEST_F(DemoPlayerOverMprisTest, PlayerctlReadsAndDrivesThePlayer)
{
    const DemoTrack& trackOne = m_expected[0];
    const DemoTrack& trackTwo = m_expected[1];
    ASSERT_GE(trackTwo.artists.size(), 2) << "the second track shows how several artists travel";

    const QString format = QStringLiteral("{{title}}|{{artist}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}");
    // The fields are joined in the same order as in the format string. Several artists come out
    // separated by a comma and a space, and the length is in microseconds.
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), format}),
        QStringList({trackOne.title, trackOne.artists.join(QStringLiteral(", ")), trackOne.album,
                        QString::number(trackOne.lengthMicroseconds), playerArtUrl(trackOne)})
            .join(QLatin1Char('|')));
    EXPECT_EQ(QImage(QUrl(playerArtUrl(trackOne)).toLocalFile()).size(), QSize(600, 600));

    followStatusAndTitle();
    // Shows that the follower is attached and has printed the starting state before anything
    // changes. Later checks through it would mean nothing otherwise, so a failure here ends the
    // test.
    ASSERT_TRUE(followerShows(QStringLiteral("Paused"), trackOne));

    playerctl({QStringLiteral("play")});
    // Each change is checked in two ways: a new playerctl process asks for the current value, and
    // the running follower has to learn of it from the change signal.
    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    EXPECT_TRUE(followerShows(QStringLiteral("Playing"), trackOne));

    playerctl({QStringLiteral("next")});
    const QString titleAndArtists = QStringLiteral("{{title}}|{{artist}}");
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), titleAndArtists}),
        trackTwo.title + QLatin1Char('|') + trackTwo.artists.join(QStringLiteral(", ")));
    // The status is still "Playing", so moving to the next track must not pause playback.
    EXPECT_TRUE(followerShows(QStringLiteral("Playing"), trackTwo));

    playerctl({QStringLiteral("shuffle"), QStringLiteral("Toggle")});
    // "On" after one toggle also shows that shuffle was off at the start.
    EXPECT_EQ(playerctl({QStringLiteral("shuffle")}), QStringLiteral("On"));
    playerctl({QStringLiteral("loop"), QStringLiteral("Playlist")});
    EXPECT_EQ(playerctl({QStringLiteral("loop")}), QStringLiteral("Playlist"));

    const double started = playerctl({QStringLiteral("position")}).toDouble();
    // playerctl gives the position in seconds, and each poll runs it again. Waiting for a gain of
    // 0.2 s shows that the position moves without depending on how long each run takes.
    EXPECT_TRUE(waitUntil([&] { return playerctl({QStringLiteral("position")}).toDouble() >= started + 0.2; }))
        << "the position stayed at " << started << " s while playing";

    playerctl({QStringLiteral("pause")});
    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    EXPECT_TRUE(followerShows(QStringLiteral("Paused"), trackTwo));
    const QString pausedAt = playerctl({QStringLiteral("position")});
    // Two separate runs must print the same text, which shows that the position stands still while
    // paused.
    EXPECT_EQ(playerctl({QStringLiteral("position")}), pausedAt);

    // Quit over MPRIS ends the program cleanly.
    m_connection->call(QDBusMessage::createMethodCall(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                           QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")),
        QDBus::NoBlock);
    // The Quit message is sent without waiting for a reply, so the end of the process is the sign
    // that it worked. The exit status rules out a crash, and the exit code rules out an error
    // return.
    ASSERT_TRUE(m_player.waitForFinished(10000));
    EXPECT_EQ(m_player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_player.exitCode(), 0);
}

}  // namespace
