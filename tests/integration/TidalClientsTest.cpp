// Vellum beside the TIDAL clients Linux users run, shaped as they are on the bus, with the
// real adapter, the real desktop services and the session's accessibility switch off: the
// label follows TIDAL while another player plays, commands reach TIDAL and only TIDAL,
// each track gets its own cover, TIDAL quitting leaves the panel idle, and of two TIDAL
// clients the one played last is TIDAL's everywhere.

#include "AdapterProgram.h"
#include "ArtworkFixture.h"
#include "DesktopSession.h"
#include "LinuxDesktop.h"
#include "LinuxWorkspace.h"
#include "LoopbackHttpServer.h"
#include "MprisApplications.h"
#include "MprisNames.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "TidalControl.h"
#include "Wait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Response = LoopbackHttpServer::Response;

class TidalClientsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
        ASSERT_EQ(m_session.accessibilityEnabled(), false);
    }

    void TearDown() override
    {
        m_store.reset();
        m_control.reset();
    }

    NowPlayingStore& startVellum()
    {
        const DesktopServices desktop = LinuxDesktop::services(QDBusConnection::sessionBus());
        m_control = std::make_unique<TidalControl>(desktop.workspace, desktop.tidalRemotes);
        m_store = std::make_unique<NowPlayingStore>(*m_control,
            NowPlayingStore::Options{.adapterDirectory = QStringLiteral(VELLUM_ADAPTER_DIR),
                .catalogueUrl = m_catalogue.baseUrl()});
        return *m_store;
    }

    // The album searches the catalogue was asked, by their terms.
    QStringList albumSearches() const
    {
        QStringList terms;
        for (const auto& request : m_catalogue.requests()) {
            if (request.path == u"/search" && request.query.queryItemValue(u"entity"_s) == u"album")
                terms << request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded);
        }
        return terms;
    }

    static QSize artworkSize(const NowPlayingStore& store)
    {
        return store.artwork() ? store.artwork()->size() : QSize();
    }

    DesktopSession m_session;
    LoopbackHttpServer m_catalogue;
    std::unique_ptr<TidalControl> m_control;
    std::unique_ptr<NowPlayingStore> m_store;
};

TEST_F(TidalClientsTest, TidalHifiIsFollowedAndControlledWhileAnotherPlayerPlays)
{
    // The catalogue knows none of the demo's albums: tidal-hifi's own covers show, from
    // the web addresses it gives.
    m_catalogue.serve(u"/search"_s, Response{200, R"({"resultCount":0,"results":[]})"});
    m_catalogue.serve(u"/tidal-art/310512745.jpg"_s, Response{200, pngBytes(12, 12), "image/png"});
    m_catalogue.serve(u"/tidal-art/310512790.jpg"_s, Response{200, pngBytes(14, 14), "image/png"});
    DemoPlayerProcess tidal(
        {.instance = u"tidal-hifi"_s, .profile = u"tidal-hifi"_s, .artUrlBase = m_catalogue.url(u"/tidal-art"_s)});
    ASSERT_TRUE(tidal.start());
    NowPlayingStore& store = startVellum();

    const QString first = tidal.read(u"title"_s);
    ASSERT_TRUE(waitUntil([&] { return store.menuBarTitle().value_or(QString()).startsWith(first); }, 15s))
        << store.menuBarTitle().value_or(u"(none)"_s).toStdString();
    EXPECT_TRUE(waitUntil([&] { return artworkSize(store) == QSize(12, 12); }));

    // Another player starts later and becomes the desktop's current one.
    DemoPlayerProcess other({.instance = u"other"_s, .desktopEntry = u"org.example.Other"_s, .play = true});
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(waitUntil([&] { return store.activeBundleID() == u"org.example.Other"_s; }, 15s));
    EXPECT_FALSE(store.offersBackgroundControls());
    const QString otherTitle = other.read(u"title"_s);

    // Next reaches TIDAL, and TIDAL's new track reaches the label, while the other plays.
    store.next();
    ASSERT_TRUE(waitUntil([&] { return tidal.read(u"title"_s) != first; }));
    const QString second = tidal.read(u"title"_s);
    EXPECT_TRUE(waitUntil([&] { return store.menuBarTitle().value_or(QString()).startsWith(second); }))
        << store.menuBarTitle().value_or(u"(none)"_s).toStdString();
    EXPECT_TRUE(waitUntil([&] { return artworkSize(store) == QSize(14, 14); }));

    store.togglePlayPause();
    EXPECT_TRUE(waitUntil([&] { return store.now().isPlaying(); }));
    EXPECT_EQ(tidal.read(u"status"_s), u"Playing"_s);
    // A seek reaches TIDAL's track too: its player, named by tidal-hifi's own track id.
    ASSERT_TRUE(waitUntil([&] { return store.now().isSeekable(); }));
    store.seek(100);
    EXPECT_TRUE(waitUntil([&] { return std::abs(tidal.read(u"position"_s).toDouble() - 100) < 3; }))
        << tidal.read(u"position"_s).toStdString();
    EXPECT_EQ(other.read(u"title"_s), otherTitle);
    EXPECT_EQ(other.read(u"status"_s), u"Playing"_s);
    EXPECT_EQ(m_session.accessibilityEnabled(), false);

    // TIDAL quits: the panel goes idle and the label empty, whatever else plays.
    ::kill(pid_t(tidal.processId()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !store.now().hasTrack(); }, 15s))
        << store.now().title.value_or(u""_s).toStdString();
    EXPECT_EQ(store.menuBarTitle(), std::nullopt);
    EXPECT_FALSE(store.artwork().has_value());
}

TEST_F(TidalClientsTest, EachHighTideTrackGetsItsOwnCover)
{
    // High Tide keeps one track id for every track; the catalogue has each album's cover.
    m_catalogue.serve(u"/search"_s, [this](const LoopbackHttpServer::Request& request) {
        const QString term = request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded);
        auto album = [&](const QString& artist, const QString& title, const QString& art) {
            return Response{200,
                R"({"resultCount":1,"results":[{"artistName":")" + artist.toUtf8() + R"(","collectionName":")"
                    + title.toUtf8() + R"(","artworkUrl100":")"
                    + m_catalogue.url(u"/art/"_s + art + u"/100x100bb.png"_s).toUtf8() + R"("}]})"};
        };
        if (term.contains(u"Harbour Lights"))
            return album(u"The Quiet Meridian"_s, u"Harbour Lights"_s, u"harbour"_s);
        if (term.contains(u"Paper Satellites"))
            return album(u"Ada Fenwick, Juno Marsh"_s, u"Paper Satellites"_s, u"paper"_s);
        return Response{200, R"({"resultCount":0,"results":[]})"};
    });
    m_catalogue.serve(u"/art/harbour/1600x1600bb.png"_s, Response{200, pngBytes(10, 10), "image/png"});
    m_catalogue.serve(u"/art/paper/1600x1600bb.png"_s, Response{200, pngBytes(20, 20), "image/png"});
    DemoPlayerProcess highTide({.instance = u"io.github.nokse22.high-tide"_s, .profile = u"high-tide"_s});
    ASSERT_TRUE(highTide.start());
    NowPlayingStore& store = startVellum();

    ASSERT_TRUE(waitUntil([&] { return artworkSize(store) == QSize(10, 10); }, 15s));
    const QString first = store.now().title.value_or(QString());

    store.next();  // TIDAL is the current player: through the adapter
    ASSERT_TRUE(waitUntil([&] { return store.now().title.value_or(first) != first; }, 15s));
    EXPECT_TRUE(waitUntil([&] { return artworkSize(store) == QSize(20, 20); }));
    EXPECT_TRUE(albumSearches().filter(u"Paper Satellites"_s).size() == 1)
        << albumSearches().join(u" / ").toStdString();
}

// Two TIDAL clients, one played after the other: the adapter's `send` (through the stream,
// and without one), Vellum's direct control and the workspace all take the one played last.
TEST_F(TidalClientsTest, OfTwoTidalClientsTheOnePlayedLastIsTidal)
{
    DemoPlayerProcess hifi({.instance = u"tidal-hifi"_s, .profile = u"tidal-hifi"_s});
    DemoPlayerProcess highTide({.instance = u"io.github.nokse22.high-tide"_s, .profile = u"high-tide"_s});
    ASSERT_TRUE(hifi.start());
    ASSERT_TRUE(highTide.start());
    const QString highTideName = MprisNames::busNamePrefix + u"io.github.nokse22.high-tide"_s;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto call = [&](const QString& instance, const QString& method) {
        bus.call(QDBusMessage::createMethodCall(MprisNames::busNamePrefix + instance, MprisNames::objectPath,
            MprisNames::playerInterface, method));
    };
    // On another track than tidal-hifi's, so that lines and commands tell the two apart.
    call(u"io.github.nokse22.high-tide"_s, u"Next"_s);
    ASSERT_TRUE(waitUntil([&] { return highTide.read(u"title"_s) != hifi.read(u"title"_s); }));
    const QString hifiTitle = hifi.read(u"title"_s);

    LinuxWorkspace workspace(bus);
    std::optional<AdapterProgram::Stream> stream(std::in_place);
    ASSERT_TRUE(waitUntil([&] { return bus.interface()->isServiceRegistered(MprisNames::adapterService).value(); }));
    ASSERT_TRUE(stream->waitFor([](const QJsonObject& p) { return !p.isEmpty(); }));

    call(u"tidal-hifi"_s, u"Play"_s);
    ASSERT_TRUE(waitUntil([&] { return hifi.read(u"status"_s) == u"Playing"_s; }));
    call(u"io.github.nokse22.high-tide"_s, u"Play"_s);
    const QString highTideTitle = highTide.read(u"title"_s);
    ASSERT_TRUE(stream->waitFor([&](const QJsonObject& p) {
        return p.value(u"title"_s).toString() == highTideTitle && p.value(u"playing"_s).toBool();
    }));
    EXPECT_TRUE(waitUntil([&] { return workspace.players()->tidalPlayer() == highTideName; }))
        << workspace.players()->tidalPlayer().value_or(u"none"_s).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const QList<Workspace::RunningApplication> running =
            workspace.runningApplications(TidalIdentity::bundleIdentifier);
        return running.size() == 2 && running.front().processIdentifier == int(highTide.processId());
    }));

    EXPECT_EQ(AdapterProgram::runOnce({u"send"_s, u"4"_s}), 0);
    EXPECT_TRUE(waitUntil([&] { return highTide.read(u"title"_s) != highTideTitle; }));
    EXPECT_EQ(hifi.read(u"title"_s), hifiTitle);

    // Without a stream only the players' status tells; with both playing they would tie, so
    // tidal-hifi pauses, which leaves High Tide the one played last.
    call(u"tidal-hifi"_s, u"Pause"_s);
    ASSERT_TRUE(waitUntil([&] { return hifi.read(u"status"_s) == u"Paused"_s; }));
    stream.reset();
    ASSERT_TRUE(waitUntil([&] { return !bus.interface()->isServiceRegistered(MprisNames::adapterService).value(); }));
    const QString highTideSecond = highTide.read(u"title"_s);
    EXPECT_EQ(AdapterProgram::runOnce({u"send"_s, u"4"_s}), 0);
    EXPECT_TRUE(waitUntil([&] { return highTide.read(u"title"_s) != highTideSecond; }));
    EXPECT_EQ(hifi.read(u"title"_s), hifiTitle);
    EXPECT_EQ(workspace.players()->tidalPlayer(), highTideName);
}

}  // namespace
