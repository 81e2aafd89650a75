// Vellum's own side through the installed adapter: its adapter client and its store
// following real players on a private session bus (the test's own, or the demo player
// program), and a burst of presses reaching one.

#include "AdapterClient.h"
#include "LoopbackHttpServer.h"
#include "MprisAdapterFixture.h"
#include "NowPlaying.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace AdapterTesting;

const QString adapterDir = QStringLiteral(VELLUM_ADAPTER_DIR);

class StoreThroughAdapterTest : public MprisAdapterFixture {};

// Vellum's own client, running the installed adapter, follows the demo player program.
TEST_F(StoreThroughAdapterTest, AdapterClientFollowsTheDemoPlayer)
{
    QProcess demo;
    startDemoPlayer(demo, m_files.path());

    Collector<NowPlaying> records;
    std::unique_ptr<AdapterClient> client =
        AdapterClient::create([&](const Payload& payload) { records.add(NowPlaying::from(payload)); }, adapterDir);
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
TEST_F(StoreThroughAdapterTest, ABurstOfPressesIsOnePlayPauseAndTheStreamGoesOn)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    int playPauses = 0;
    QObject::connect(&player, &DemoPlayer::propertiesChanged,
        [&](const QVariantMap& changed) { playPauses += changed.contains(u"PlaybackStatus"_s) ? 1 : 0; });
    NowPlayingStore store(
        NowPlayingStore::Options{.adapterDirectory = adapterDir, .catalogueUrl = LoopbackHttpServer::unreachableUrl});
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
TEST_F(StoreThroughAdapterTest, TheStoreFollowsTheDemoPlayerAcrossItsDeathAndReturn)
{
    NowPlayingStore store(
        NowPlayingStore::Options{.adapterDirectory = adapterDir, .catalogueUrl = LoopbackHttpServer::unreachableUrl});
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
