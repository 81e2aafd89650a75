// The store with a real adapter client running the perl stand-in of the adapter
// (tests/fixtures/adapter), and in-memory desktop services for TIDAL's menu.

#include "ArtworkFixture.h"
#include "FakeDesktop.h"
#include "JsonFixture.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "Platform.h"
#include "Wait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The same number keys the running application in the fake workspace and its menu tree in the fake
// accessibility service. If the two differed, a menu walk would not find the tree. No such process
// has to exist.
constexpr int tidalProcess = 4242;

// The titles of a "Playback" menu that has an item for every command.
const QStringList menuTitles{u"Play"_s, u"Next"_s, u"Previous"_s, u"Shuffle"_s, u"Repeat"_s};

// Runs the store between two observable ends: commands for the adapter show up in the client's
// commandStarted signal, and menu presses in the log of m_tree. A test writes the stream file
// first, then makes the store, then looks at one end or both.
class StoreWithAdapterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_state.isValid());
        // The adapter process inherits this variable when it is started, so it must be set before
        // a store is made.
        qputenv("VELLUM_FIXTURE_STATE", m_state.path().toUtf8());

        Accessibility::Value::List items;
        for (const QString& title : menuTitles)
            items.push_back(FakeTree::value(m_tree.titled(title)));
        m_accessibility->trusted = true;
        // The tree is nested as application, "Playback" title, menu, items.
        m_accessibility->applications[tidalProcess] = m_tree.application(
            {FakeTree::value(m_tree.titled(u"Playback"_s, {FakeTree::value(m_tree.menu(std::move(items)))}))});
        m_workspace->running[TidalControl::bundleID] = {{tidalProcess}};
        // The fakes are shared, so a test can go on changing them after the store exists, as the
        // one for openTidal does with the locations.
        Platform::install(m_accessibility, m_workspace);
    }

    void TearDown() override
    {
        // Menu walks run in the background and may still use the installed fakes, so they have to
        // end before the reset.
        TidalControl::waitForWalks(std::chrono::seconds(30));
        Platform::reset();
    }

    // What the fixture adapter prints when it starts streaming: one line per payload.
    void writeStream(const std::vector<std::string>& payloads)
    {
        // Call this before makeStore, since the adapter prints the file as it starts. Payloads are
        // inserted as they stand and must be valid JSON on one line. The file is flushed and
        // closed when the function returns.
        QFile file(m_state.filePath(u"stream"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const std::string& payload : payloads)
            file.write("line {\"type\":\"data\",\"payload\":" + QByteArray::fromStdString(payload) + "}\n");
    }

    // The unreachable catalogue address keeps the tests off the network.
    std::unique_ptr<NowPlayingStore> makeStore()
    {
        auto store = std::make_unique<NowPlayingStore>(
            NowPlayingStore::Options{.resourceDirectory = QStringLiteral(VELLUM_FIXTURE_ADAPTER_DIR),
                                     .catalogueUrl = LoopbackHttpServer::unreachableUrl});
        // ASSERT macros return without a value and so can't be used in a function that returns
        // one.
        EXPECT_NE(store->adapter(), nullptr);
        return store;
    }

    // The commands the store's adapter started, in order, up to now: a marker command
    // ("send 7", which the test's own commands must not use) is sent last and awaited;
    // the client reports its commands in the order they were sent.
    static QStringList commandsSent(NowPlayingStore& store, QSignalSpy& commands)
    {
        store.adapter()->send(AdapterClient::Command::toggleRepeat);
        const bool marked = waitUntil([&] { return !commands.isEmpty() && commands.last().at(0).toStringList().last() == u"7"_s; });
        EXPECT_TRUE(marked);
        QStringList sent;
        // The bound leaves out the marker, and mid(2) drops the two arguments before the command's
        // own. Reports ending in "send 4" and "send 7" give just "send 4"; the marker alone gives
        // an empty list.
        for (qsizetype i = 0; i + 1 < commands.size(); ++i)
            sent << commands.at(i).at(0).toStringList().mid(2).join(u' ');
        return sent;
    }

    static std::vector<QString> pressesAfterWalks(const FakeTree& tree)
    {
        TidalControl::waitForWalks(std::chrono::seconds(30));
        return tree.log->presses();
    }

    QTemporaryDir m_state;
    FakeTree m_tree;
    std::shared_ptr<FakeAccessibility> m_accessibility = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeWorkspace> m_workspace = std::make_shared<FakeWorkspace>();
};

// In each case exactly one of the two expectations is non-empty: the command goes to the adapter
// or to the menu.
struct RoutingCase {
    const char* name;
    std::optional<std::string> payload;  // the stream's one record, if any
    QStringList sentToAdapter;
    std::vector<QString> pressed;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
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
    if (GetParam().payload) {
        // The way is chosen by the record the store holds at that moment; a command sent before it
        // arrived would go to the menu in every case.
        ASSERT_TRUE(waitUntil([&] { return store->activeBundleID().has_value(); }));
    }

    store->next();

    EXPECT_EQ(pressesAfterWalks(m_tree), GetParam().pressed);
    // The marker sent in here goes straight to the adapter client, not through the store, so it
    // can't add a menu press.
    EXPECT_EQ(commandsSent(*store, commands), GetParam().sentToAdapter);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores. The last case pins that the bundle identifier is compared exactly, letter case
// included.
INSTANTIATE_TEST_SUITE_P(
    ActiveApps, CommandRoutingTest,
    testing::Values(
        RoutingCase{"noRecordYet", std::nullopt, {}, {u"Next:AXPress"_s}},
        RoutingCase{"anotherApp", R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video"})", {},
                    {u"Next:AXPress"_s}},
        RoutingCase{"tidal", R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})", {u"send 4"_s}, {}},
        RoutingCase{"tidalInOtherLetterCase", R"({"bundleIdentifier":"com.Tidal.Desktop","title":"Song"})", {},
                    {u"Next:AXPress"_s}}),
    [](const testing::TestParamInfo<RoutingCase>& param) { return std::string(param.param.name); });

TEST_F(StoreWithAdapterTest, EveryCommandReachesItsAdapterNumberAndItsMenuItem)
{
    writeStream({R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})"});
    auto store = makeStore();
    QSignalSpy commands(store->adapter(), &AdapterClient::commandStarted);
    ASSERT_TRUE(waitUntil([&] { return store->activeBundleID() == TidalControl::bundleID; }));

    // The order matters: both expected lists below follow it.
    const std::vector<void (NowPlayingStore::*)()> operations{
        &NowPlayingStore::togglePlayPause, &NowPlayingStore::next, &NowPlayingStore::previous,
        &NowPlayingStore::toggleShuffle, &NowPlayingStore::toggleRepeat};
    for (const auto operation : operations)
        (store.get()->*operation)();
    ASSERT_TRUE(waitUntil([&] { return commands.size() == 5; }));
    // commandsSent is no help here, as its marker is toggleRepeat's own "send 7", so the reports
    // are collected directly.
    QStringList sent;
    for (const QList<QVariant>& command : commands)
        sent << command.at(0).toStringList().mid(2).join(u' ');
    EXPECT_EQ(sent, (QStringList{u"send 2"_s, u"send 4"_s, u"send 5"_s, u"send 6"_s, u"send 7"_s}));

    // A missing resource directory leaves this store without an adapter, and so without a record,
    // which sends its commands to the menu.
    NowPlayingStore beforeAnyRecord(NowPlayingStore::Options{.resourceDirectory = m_state.filePath(u"missing"_s), .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    for (const auto operation : operations) {
        (beforeAnyRecord.*operation)();
        TidalControl::waitForWalks(std::chrono::seconds(30));  // walks may run in any order; keep the log in order
    }
    // Both stores share this log, so five entries also show that the first store pressed nothing.
    EXPECT_EQ(m_tree.log->presses(), (std::vector<QString>{u"Play:AXPress"_s, u"Next:AXPress"_s,
                                                           u"Previous:AXPress"_s, u"Shuffle:AXPress"_s,
                                                           u"Repeat:AXPress"_s}));
}

TEST_F(StoreWithAdapterTest, TidalWithoutAdapterDropsTheCommand)
{
    NowPlayingStore store(NowPlayingStore::Options{.resourceDirectory = m_state.filePath(u"missing"_s), .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_EQ(store.adapter(), nullptr);
    const ParsedPayload parsed(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song"})");
    store.payloadHandler()(parsed.payload());
    // The handler only posts the payload to the store; delivering it at once saves waiting on the
    // event loop.
    QCoreApplication::sendPostedEvents(&store);
    ASSERT_EQ(store.activeBundleID(), TidalControl::bundleID);

    store.next();
    EXPECT_TRUE(pressesAfterWalks(m_tree).empty());
    // No process was even looked up: with TIDAL current, a missing adapter does not make the store
    // fall back on the menu.
    EXPECT_TRUE(m_accessibility->requestedProcesses.empty());
}

TEST_F(StoreWithAdapterTest, RecordsFromTheAdapterReachTheStore)
{
    writeStream({R"({"bundleIdentifier":"org.mozilla.firefox","title":"Video"})",
                 R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","artist":"Band","artworkData":")" +
                     pngBase64(4, 4) + R"("})"});
    auto store = makeStore();
    QSignalSpy nowChanges(store.get(), &NowPlayingStore::nowChanged);
    // Only the second record has artwork, so its arrival shows that both were handled.
    ASSERT_TRUE(waitUntil([&] { return store->artwork().has_value(); }));
    EXPECT_EQ(store->now().title, u"Song"_s);
    EXPECT_EQ(store->artwork()->size(), QSize(4, 4));
    EXPECT_EQ(store->menuBarTitle(), u"Song \u2014 Band"_s);
    // Two records but one change: Firefox's leaves what the store shows as playing untouched.
    EXPECT_EQ(nowChanges.count(), 1);
}

TEST_F(StoreWithAdapterTest, OpenTidalUsesItsLocationElseTheFixedPath)
{
    NowPlayingStore store(NowPlayingStore::Options{.resourceDirectory = m_state.filePath(u"missing"_s), .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();
    // The workspace knows no location for TIDAL yet, so the fixed path is opened.
    EXPECT_EQ(m_workspace->openedPaths, QStringList{NowPlayingStore::tidalApplicationPath});
    EXPECT_TRUE(m_workspace->openedApplications.isEmpty());

    m_workspace->locations[TidalControl::bundleID] = u"/usr/share/applications/com.tidal.desktop.desktop"_s;
    store.openTidal();
    EXPECT_EQ(m_workspace->openedApplications,
              QStringList{u"/usr/share/applications/com.tidal.desktop.desktop"_s});
    // The one entry is from the first call; the second did not open the fixed path as well.
    EXPECT_EQ(m_workspace->openedPaths.size(), 1);
}

}  // namespace
