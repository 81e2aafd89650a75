// The store's large-cover loading with a real provider and a catalogue on loopback:
// a cover is shown only while its track is current, and records of the same track
// start no lookup.

#include "ArtworkFixture.h"
#include "JsonFixture.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Qt::StringLiterals;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// A TIDAL record of "Band" whose album is named like its title; `extra` adds members.
std::string tidalTrack(const std::string& title, const std::string& extra = {})
{
    return R"({"bundleIdentifier":"com.tidal.desktop","artist":"Band","album":")" + title + R"(","title":")" + title
        + '"' + extra + '}';
}

std::string smallCover(int side)
{
    return R"(,"artworkData":")" + pngBase64(side, side) + '"';
}

class ArtworkLoadingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every album is found, with a cover as wide as `coverSide` says, unless it is
        // listed in `m_unknown`.
        m_server.serve(u"/search"_s, [this](const Request& request) {
            const QString album = request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded).section(u' ', 1);
            if (m_unknown.contains(album))
                return Response{200, R"({"results":[]})"};
            const QString art = m_server.url(u"/art/"_s + album + u"/100x100bb.png"_s);
            return Response{200, (u"{\"results\":[{\"artistName\":\"Band\",\"collectionName\":\""_s + album
                                  + u"\",\"artworkUrl100\":\""_s + art + u"\"}]}"_s).toUtf8()};
        });
        for (const auto& [album, side] : coverSide)
            m_server.serve(u"/art/"_s + album + u"/1600x1600bb.png"_s, Response{200, pngBytes(side, side), "image/png"});
        m_store = std::make_unique<NowPlayingStore>(NowPlayingStore::Options{
            .adapterDirectory = u"/nonexistent/vellum-adapter"_s, .catalogueUrl = m_server.baseUrl()});
        QObject::connect(m_store.get(), &NowPlayingStore::artworkChanged, m_store.get(),
                         [this](const std::optional<QImage>& artwork) { m_shown.push_back(artwork ? artwork->width() : 0); });
    }

    // Hands a payload to the store as the adapter's reading thread does, and applies it
    // with its embedded cover.
    void deliver(const std::string& json)
    {
        const ParsedPayload parsed(json);
        std::thread reader([handler = m_store->payloadHandler(), &parsed] { handler(parsed.payload()); });
        reader.join();
        EXPECT_TRUE(m_store->artworkDecoder().waitUntilIdle(std::chrono::seconds(10)));
        QCoreApplication::sendPostedEvents(m_store.get());
    }

    int shownWidth() const { return m_store->artwork() ? m_store->artwork()->width() : 0; }
    int searchesFor(const QString& album) const
    {
        int n = 0;
        for (const Request& request : m_server.requests())
            n += request.path == u"/search" && request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded) == u"Band "_s + album;
        return n;
    }

    // Waits until the provider answers `album` from its cache. Its answers reach the
    // store in the order it gives them, so the store has then dealt with every answer
    // of an earlier lookup of that album.
    bool waitForCachedCover(const QString& album)
    {
        m_unknown.insert(album);  // from now on only the cache can answer
        return waitUntil([&] {
            auto slot = std::make_shared<std::optional<std::optional<QImage>>>();
            NowPlaying record;
            record.artist = u"Band"_s;
            record.album = album;
            m_store->artworkProvider().highResArtwork(record, &m_receiver, [slot](std::optional<QImage> image) { *slot = std::move(image); });
            return waitUntil([&] { return slot->has_value(); }) && slot->value().has_value();
        });
    }

    const std::map<QString, int> coverSide{{u"A"_s, 10}, {u"B"_s, 20}, {u"C"_s, 30}};
    QSet<QString> m_unknown;
    QObject m_receiver;
    LoopbackHttpServer m_server;
    std::unique_ptr<NowPlayingStore> m_store;
    std::vector<int> m_shown;  // the width of every artwork the store published, 0 for none
};

TEST_F(ArtworkLoadingTest, theSmallCoverShowsUntilTheLargeOneArrives)
{
    deliver(tidalTrack("A", smallCover(2)));
    EXPECT_EQ(shownWidth(), 2);
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 10; }));
    EXPECT_EQ(m_shown, (std::vector<int>{0, 2, 10}));
}

TEST_F(ArtworkLoadingTest, recordsOfTheSameTrackOrFromElsewhereStartNoLookup)
{
    deliver(tidalTrack("A"));
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 10; }));
    m_shown.clear();

    deliver(tidalTrack("A", R"(,"elapsedTime":30)" + smallCover(2)));
    deliver(tidalTrack("A", R"(,"elapsedTime":31,"playbackRate":1)"));
    deliver(R"({"bundleIdentifier":"org.mozilla.firefox","artist":"Band","album":"B","title":"B"})");
    // A lookup started now would be answered after any of A (from the cache) above.
    deliver(tidalTrack("C"));
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 30; }));

    EXPECT_EQ(m_shown, (std::vector<int>{0, 30}));
    EXPECT_EQ(searchesFor(u"A"_s), 1);
    EXPECT_EQ(searchesFor(u"B"_s), 0);
}

TEST_F(ArtworkLoadingTest, aLateCoverOfAnEarlierTrackIsDropped)
{
    m_server.hold(u"/art/A/1600x1600bb.png"_s);
    m_unknown.insert(u"B"_s);
    deliver(tidalTrack("A", smallCover(2)));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/art/A/1600x1600bb.png"_s) == 1; }));

    deliver(tidalTrack("B", smallCover(3)));
    ASSERT_TRUE(waitUntil([&] { return searchesFor(u"B"_s) == 1; }));
    m_server.release(u"/art/A/1600x1600bb.png"_s);
    ASSERT_TRUE(waitForCachedCover(u"A"_s));

    EXPECT_EQ(shownWidth(), 3) << "B's small cover stays: B has no large one, A's came too late";
    EXPECT_EQ(m_shown, (std::vector<int>{0, 2, 0, 3}));
}

TEST_F(ArtworkLoadingTest, returningToATrackPublishesItsFirstLoad)
{
    m_server.hold(u"/art/A/1600x1600bb.png"_s);
    deliver(tidalTrack("A"));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/art/A/1600x1600bb.png"_s) == 1; }));
    deliver(tidalTrack("B"));
    m_unknown.insert(u"A"_s);  // the second load of A finds nothing: only the first can show A's cover
    deliver(tidalTrack("A"));
    ASSERT_TRUE(waitUntil([&] { return searchesFor(u"A"_s) == 2; }));

    m_server.release(u"/art/A/1600x1600bb.png"_s);
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 10; }));
    EXPECT_EQ(m_server.count(u"/art/A/1600x1600bb.png"_s), 1);
}

}  // namespace
