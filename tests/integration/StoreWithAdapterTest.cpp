// The store with a real adapter client running the perl stand-in of the adapter
// (tests/fixtures/adapter), and in-memory desktop services: a ready way to reach TIDAL.

#include "ArtworkFixture.h"
#include "FakeDesktop.h"
#include "JsonFixture.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "Records.h"
#include "TestFiles.h"
#include "TidalControl.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Each test runs a NowPlayingStore whose adapter client talks to the fixture adapter, while
// TidalControl works on an in-memory remote and workspace. The stream is written before the store
// is made; the test then waits for a record to show in the store, issues commands and checks which
// way they went. Commands through the adapter are seen as commandStarted arguments, direct ones as
// the fake remote's presses. The fakes are shared with TidalControl, so a test changes the desktop
// by writing to them. Tests that need no adapter client name a missing directory.
constexpr int tidalProcess = 4242;

class StoreWithAdapterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_state.isValid());
        // The fixture finds its stream file through this variable, so it is set before any test
        // makes a store.
        qputenv("VELLUM_FIXTURE_STATE", m_state.path().toUtf8());

        m_remote->readinessNow = TidalRemote::Readiness::ready;
        // One TIDAL process runs by default; tests that need it gone clear this map.
        m_workspace->running[TidalIdentity::bundleIdentifier] = {{tidalProcess}};
    }

    // What the fixture adapter prints when it starts streaming: one line per payload.
    void writeStream(const std::vector<std::string>& payloads)
    {
        // Payloads keep their order, so a test can wait for the last one's effect and know that
        // the earlier ones were applied too.
        QByteArray steps;
        for (const std::string& payload : payloads)
            steps += "line " + streamDataLine(QByteArray::fromStdString(payload));
        ASSERT_TRUE(writeFile(m_state.filePath(u"stream"_s), steps));
    }

    // Call this after writeStream. The null check is an EXPECT because googletest's ASSERT macros
    // return without a value and so do not compile in a function that returns one.
    std::unique_ptr<NowPlayingStore> makeStore()
    {
        auto store = std::make_unique<NowPlayingStore>(m_tidal,
            NowPlayingStore::Options{.adapterDirectory = QStringLiteral(VELLUM_FIXTURE_ADAPTER_DIR),
                .catalogueUrl = LoopbackHttpServer::unreachableUrl});
        EXPECT_NE(store->adapter(), nullptr);
        return store;
    }

    // The commands the store's adapter started, in order, up to now: a marker command
    // ("send 7", which the test's own commands must not use) is sent last and awaited;
    // the client reports its commands in the order they were sent.
    static QStringList commandsSent(NowPlayingStore& store, QSignalSpy& commands)
    {
        // The marker goes straight to the adapter client, past the store's choice of way, so it
        // arrives whichever application is active.
        store.adapter()->send(PlayerCommand::repeat);
        const bool marked =
            waitUntil([&] { return !commands.isEmpty() && commands.last().at(0).toStringList().last() == u"7"_s; });
        EXPECT_TRUE(marked);
        QStringList sent;
        // The last entry is the marker and is left out; with no entries the loop does not run. The
        // first two arguments of each command are dropped and the rest joined, which gives texts
        // such as "send 4" or "seek 93.500 /t/1".
        for (qsizetype i = 0; i + 1 < commands.size(); ++i)
            sent << commands.at(i).at(0).toStringList().mid(2).join(u' ');
        return sent;
    }

    // The text the fake remote records for a menu item: "Next" becomes "remote:Next@4242".
    static QString pressed(const QString& item) { return u"remote:%1@%2"_s.arg(item).arg(tidalProcess); }

    QTemporaryDir m_state;
    std::shared_ptr<FakeTidalRemote> m_remote = std::make_shared<FakeTidalRemote>();
    std::shared_ptr<FakeWorkspace> m_workspace = std::make_shared<FakeWorkspace>();
    // Must stay below the two fakes: members are initialized in declaration order, and this
    // initializer reads both pointers.
    TidalControl m_tidal{m_workspace, {m_remote}};
};

// One stream state and the way a single next() must take from it. In each case listed below, just
// one of the two expectation lists has an entry, so a command sent both ways or neither way fails.
struct RoutingCase {
    const char* name;
    std::optional<std::string> payload;  // the stream's one record, if any
    QStringList sentToAdapter;
    std::vector<QString> pressed;
};

// googletest finds this overload by the argument's type and prints the case name in its messages
// instead of the object's bytes.
void PrintTo(const RoutingCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandRoutingTest : public StoreWithAdapterTest, public testing::WithParamInterface<RoutingCase> {};

TEST_P(CommandRoutingTest, EachCommandTakesExactlyOneWay)
{
    if (GetParam().payload)
        writeStream({*GetParam().payload});
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    // Without a record there is no active application to wait for, so that case sends its command
    // straight away.
    if (GetParam().payload) {
        ASSERT_TRUE(waitUntil([&] { return store->activeBundleID().has_value(); }));
    }

    store->next();

    std::vector<QString> expected;
    for (const QString& item : GetParam().pressed)
        expected.push_back(pressed(item));
    // Presses are compared with no wait, as the fake has them once next() returns; the adapter's
    // commands need the marker wait in commandsSent.
    EXPECT_EQ(m_remote->presses(), expected);
    EXPECT_EQ(commandsSent(*store, commands), GetParam().sentToAdapter);
}

// Only an exact match of the bundle identifier sends the command to the adapter. No record,
// another application, and TIDAL's identifier in other letter case all end as a press of Next on
// the remote.
INSTANTIATE_TEST_SUITE_P(ActiveApps, CommandRoutingTest,
    testing::Values(RoutingCase{"noRecordYet", std::nullopt, {}, {u"Next"_s}},
        RoutingCase{"anotherApp", R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video"})", {}, {u"Next"_s}},
        RoutingCase{"tidal", R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})", {u"send 4"_s}, {}},
        RoutingCase{"tidalInOtherLetterCase", R"({"bundleIdentifier":"com.Tidal.Desktop","title":"Song"})", {},
            {u"Next"_s}}),
    [](const testing::TestParamInfo<RoutingCase>& param) { return std::string(param.param.name); });

TEST_F(StoreWithAdapterTest, EveryCommandReachesItsAdapterNumberAndItsMenuItem)
{
    writeStream({R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})"});
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    ASSERT_TRUE(waitUntil([&] { return store->activeBundleID() == TidalIdentity::bundleIdentifier; }));

    // The order here is the order of both expected lists below: the adapter numbers 2, 4, 5, 6, 7
    // and the menu items Play to Repeat.
    const std::vector<void (NowPlayingStore::*)()> operations{&NowPlayingStore::togglePlayPause, &NowPlayingStore::next,
        &NowPlayingStore::previous, &NowPlayingStore::toggleShuffle, &NowPlayingStore::toggleRepeat};
    for (const auto operation : operations)
        (store.get()->*operation)();
    // commandsSent cannot be used here, because toggleRepeat itself sends "send 7", its marker.
    // The test waits for the five commands instead.
    ASSERT_TRUE(waitUntil([&] { return commands.size() == 5; }));
    QStringList sent;
    for (const QList<QVariant>& command : commands)
        sent << command.at(0).toStringList().mid(2).join(u' ');
    EXPECT_EQ(sent, (QStringList{u"send 2"_s, u"send 4"_s, u"send 5"_s, u"send 6"_s, u"send 7"_s}));

    // With no adapter and no record, this second store has only the direct way.
    NowPlayingStore beforeAnyRecord(m_tidal,
        NowPlayingStore::Options{.adapterDirectory = m_state.filePath(u"missing"_s),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    for (const auto operation : operations)
        (beforeAnyRecord.*operation)();
    // The remote is shared by both stores, so exactly five presses also shows that the first
    // store, with TIDAL active, pressed nothing.
    EXPECT_EQ(m_remote->presses(),
        (std::vector<QString>{pressed(u"Play"_s), pressed(u"Next"_s), pressed(u"Previous"_s), pressed(u"Shuffle"_s),
            pressed(u"Repeat"_s)}));
}

// A burst of presses of one command is one press, whichever way it goes: to TIDAL directly,
// or through the adapter.
TEST_F(StoreWithAdapterTest, ABurstOfPressesIsOnePressEitherWay)
{
    NowPlayingStore direct(m_tidal,
        NowPlayingStore::Options{.adapterDirectory = m_state.filePath(u"missing"_s),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    // The two commands alternate, so each kind has to be merged on its own: merging only equal
    // neighbours would leave 600 presses.
    for (int i = 0; i < 300; ++i) {
        direct.togglePlayPause();
        direct.next();
    }
    std::vector<QString> presses = m_remote->presses();
    // Sorted because the order of the two presses is not part of this check; "Next" comes before
    // "Play".
    std::sort(presses.begin(), presses.end());
    EXPECT_EQ(presses, (std::vector<QString>{pressed(u"Next"_s), pressed(u"Play"_s)}));

    writeStream({R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})"});
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    ASSERT_TRUE(waitUntil([&] { return store->activeBundleID() == TidalIdentity::bundleIdentifier; }));
    for (int i = 0; i < 300; ++i) {
        store->togglePlayPause();
        store->next();
    }
    // Here the order does count: play/pause was asked for first, so 2 comes before 4.
    EXPECT_EQ(commandsSent(*store, commands), (QStringList{u"send 2"_s, u"send 4"_s}));
}

TEST_F(StoreWithAdapterTest, TidalWithoutAdapterDropsTheCommand)
{
    NowPlayingStore store(m_tidal,
        NowPlayingStore::Options{.adapterDirectory = m_state.filePath(u"missing"_s),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_EQ(store.adapter(), nullptr);
    const ParsedPayload parsed(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})");
    // The test plays the adapter's part and hands the record to the store's own handler.
    store.payloadHandler()(parsed.payload());
    // Delivers the events queued for the store at once, so that the record is applied before the
    // next line reads it.
    QCoreApplication::sendPostedEvents(&store);
    ASSERT_EQ(store.activeBundleID(), TidalIdentity::bundleIdentifier);

    store.next();
    // An active TIDAL makes the adapter the way to go; when there is none, the command does not
    // fall back to the menu, although the remote is ready.
    EXPECT_TRUE(m_remote->presses().empty());
}

TEST_F(StoreWithAdapterTest, RecordsFromTheAdapterReachTheStore)
{
    writeStream({R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video"})",
        R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","artist":"Band","artworkData":")" + pngBase64(4, 4)
            + R"("})"});
    auto store = makeStore();
    QSignalSpy nowChanges(store.get(), &NowPlayingStore::nowChanged);
    // Only the second record carries a picture, so once artwork is there both records have been
    // applied.
    ASSERT_TRUE(waitUntil([&] { return store->artwork().has_value(); }));
    EXPECT_EQ(store->now().title, u"Song"_s);
    EXPECT_EQ(store->artwork()->size(), QSize(4, 4));
    EXPECT_EQ(store->menuBarTitle(), u"Song \u2014 Band"_s);
    // Two records and a cover give one signal: the other application's record does not change what
    // the store shows as now playing.
    EXPECT_EQ(nowChanges.count(), 1);
}

// A stream, a requested position and the seek that must come out of it. Both expectation lists are
// empty where the seek has to be dropped.
struct SeekCase {
    const char* name;
    // Must not be empty: the test reads the last record to know which application to wait for.
    std::vector<std::string> payloads;  // the stream's records, in order
    double position;
    QStringList sentToAdapter;
    // Position and track id as the remote gets them: "30 /t/1" is expected as "remote:seek 30
    // /t/1@4242".
    std::vector<QString> remoteSeeks;
};

void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeekRoutingTest : public StoreWithAdapterTest, public testing::WithParamInterface<SeekCase> {};

TEST_P(SeekRoutingTest, ASeekTakesOneWayWithinTheTrackShownAndOnlyWhereThePlayerSeeks)
{
    // The remote is able to seek in every case, so a seek that does not arrive there was held back
    // before it.
    m_remote->seeks = true;
    writeStream(GetParam().payloads);
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    // Every record applied: the last one names the application that is active.
    const QString lastBundle = QJsonDocument::fromJson(QByteArray::fromStdString(GetParam().payloads.back()))
                                   .object()
                                   .value(u"bundleIdentifier"_s)
                                   .toString();
    ASSERT_TRUE(waitUntil([&] { return store->activeBundleID() == lastBundle; }));

    store->seek(GetParam().position);

    std::vector<QString> expected;
    for (const QString& seek : GetParam().remoteSeeks)
        expected.push_back(u"remote:seek %1@%2"_s.arg(seek).arg(tidalProcess));
    EXPECT_EQ(m_remote->presses(), expected);
    EXPECT_EQ(commandsSent(*store, commands), GetParam().sentToAdapter);
}

// Has all that a seek needs: a length, leave to seek and a track id. The cases below take these
// away one at a time.
constexpr const char* seekableTidal =
    R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","duration":200,"canSeek":true,"contentItemIdentifier":"/t/1"})";

// Positions are held within the track: with a length of 200, 500 becomes 200.000 and -5 becomes
// 0.000. NaN has no place in that range and is dropped. A missing track id only shortens the
// command, while a missing length or canSeek false stops it. With Firefox active, the seek goes to
// the remote with the id from TIDAL's earlier record.
INSTANTIATE_TEST_SUITE_P(Records, SeekRoutingTest,
    testing::Values(SeekCase{"tidalCurrent", {seekableTidal}, 93.5, {u"seek 93.500 /t/1"_s}, {}},
        SeekCase{"pastTheEnd", {seekableTidal}, 500, {u"seek 200.000 /t/1"_s}, {}},
        SeekCase{"beforeTheStart", {seekableTidal}, -5, {u"seek 0.000 /t/1"_s}, {}},
        SeekCase{"notANumber", {seekableTidal}, std::nan(""), {}, {}},
        SeekCase{"noTrackId",
            {R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","duration":200,"canSeek":true})"}, 10,
            {u"seek 10.000"_s}, {}},
        SeekCase{"tidalBehindAnotherPlayer",
            {seekableTidal, R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video","canSeek":true})"}, 30, {},
            {u"30 /t/1"_s}},
        SeekCase{"playerCannotSeek",
            {R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","duration":200,"canSeek":false})"}, 30, {}, {}},
        SeekCase{"noLength", {R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","canSeek":true})"}, 30, {},
            {}}),
    [](const testing::TestParamInfo<SeekCase>& param) { return std::string(param.param.name); });

TEST_F(StoreWithAdapterTest, PlayStartsATidalThatIsNotRunningAndTheOtherCommandsStaySilent)
{
    // Undoes the running TIDAL from SetUp; the location below leaves it installed but not running.
    m_workspace->running.clear();
    m_workspace->locations[TidalIdentity::bundleIdentifier] = u"/usr/share/applications/tidal-hifi.desktop"_s;
    m_remote->seeks = true;
    // What another player (a browser) last said: commands would go to TIDAL's menu, and
    // TIDAL's last record, from before it quit, says it could seek.
    writeStream({seekableTidal, R"({"bundleIdentifier":"com.tidal.desktop","playing":false})",
        R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video"})"});
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    ASSERT_TRUE(waitUntil([&] { return store->activeBundleID() == u"org.mozilla.firefox"_s; }));

    store->next();
    store->previous();
    store->toggleShuffle();
    store->toggleRepeat();
    store->seek(30);
    // Checked before play is pressed, so a launch by one of the five commands above cannot be
    // mistaken for the one play makes.
    EXPECT_TRUE(m_workspace->openedApplications.isEmpty());

    store->togglePlayPause();
    EXPECT_EQ(m_workspace->openedApplications, QStringList{u"/usr/share/applications/tidal-hifi.desktop"_s});
    // The fake keeps its presses, so this covers all six commands, the seek included.
    EXPECT_TRUE(m_remote->presses().empty());
    EXPECT_TRUE(commandsSent(*store, commands).isEmpty());
}

TEST_F(StoreWithAdapterTest, OpenTidalRaisesARunningTidalElseLaunchesAnInstalledClientElseTheWebPlayer)
{
    NowPlayingStore store(m_tidal,
        NowPlayingStore::Options{.adapterDirectory = m_state.filePath(u"missing"_s),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    // A location is known from the start, so the empty openedApplications below shows that raising
    // a running TIDAL comes before launching it.
    m_workspace->locations[TidalIdentity::bundleIdentifier] = u"/usr/share/applications/tidal-hifi.desktop"_s;
    store.openTidal();
    EXPECT_EQ(m_workspace->broughtForward, QStringList{TidalIdentity::bundleIdentifier});
    EXPECT_TRUE(m_workspace->openedApplications.isEmpty());

    // Running, but with nothing the desktop can raise: launching it again brings it forward.
    m_workspace->canBringForward = false;
    store.openTidal();
    EXPECT_EQ(m_workspace->openedApplications, QStringList{u"/usr/share/applications/tidal-hifi.desktop"_s});

    m_workspace->running.clear();
    // Raising would work again here, so the unchanged broughtForward count below shows that it was
    // not tried for a TIDAL that is not running.
    m_workspace->canBringForward = true;
    m_workspace->locations.clear();
    store.openTidal();
    EXPECT_EQ(m_workspace->openedUrls, QList<QUrl>{QUrl(u"https://listen.tidal.com"_s)});
    // The lists grow over the whole test: one entry each is left from the first two calls, and the
    // third added only the web address.
    EXPECT_EQ(m_workspace->openedApplications.size(), 1);
    EXPECT_EQ(m_workspace->broughtForward.size(), 1);
}

}  // namespace
