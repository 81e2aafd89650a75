// The store's large-cover loading with a real provider and a catalogue on loopback:
// a cover is shown only while its track is current, records of the same track start no
// lookup, track changes in a burst cost the catalogue a search or two, at its pace, and
// nothing is looked up while covers are not wanted.

#include "ArtworkFixture.h"
#include "JsonFixture.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "ProcessProbe.h"
#include "QtPrinters.h"
#include "Resources.h"
#include "Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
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

// A TIDAL record of a track of "Band"'s album `album`.
std::string albumTrack(const std::string& album, const std::string& title)
{
    return R"({"bundleIdentifier":"com.tidal.desktop","artist":"Band","album":")" + album + R"(","title":")" + title
        + R"("})";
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
            return Response{200,
                (u"{\"results\":[{\"artistName\":\"Band\",\"collectionName\":\""_s + album
                    + u"\",\"artworkUrl100\":\""_s + art + u"\"}]}"_s)
                    .toUtf8()};
        });
        for (const auto& [album, side] : coverSide)
            m_server.serve(u"/art/"_s + album + u"/1600x1600bb.png"_s,
                Response{200, pngBytes(side, side), "image/png"});
        // As fast as lookups ask, unless a test is about the pace.
        makeStore(TokenBucket::unlimited);
    }

    void makeStore(TokenBucket::Rate searchPace, const QString& networkModule = {})
    {
        m_store.reset();
        m_shown.clear();
        m_store = std::make_unique<NowPlayingStore>(
            NowPlayingStore::Options{.adapterDirectory = u"/nonexistent/vellum-adapter"_s,
                .catalogueUrl = m_server.baseUrl(),
                .searchPace = searchPace,
                .networkModule = networkModule});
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
        QCoreApplication::sendPostedEvents(m_store.get());
        EXPECT_TRUE(waitUntil([&] { return m_store->artworkDecoder().isIdle(); }));
    }

    int shownWidth() const { return m_store->artwork() ? m_store->artwork()->width() : 0; }
    // Searches for `album` (or a title named like it), of either kind.
    int searchesFor(const QString& album) const
    {
        int n = 0;
        for (const Request& request : m_server.requests())
            n += request.path == u"/search"
                && request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded) == u"Band "_s + album;
        return n;
    }
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const Request& request : m_server.requests())
            n += request.path.startsWith(path);
        return n;
    }

    const std::map<QString, int> coverSide{{u"A"_s, 10}, {u"B"_s, 20}, {u"C"_s, 30}};
    QSet<QString> m_unknown;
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
    ASSERT_TRUE(waitUntil([&] { return searchesFor(u"B"_s) == 2; }));  // the album, then the song
    m_server.release(u"/art/A/1600x1600bb.png"_s);
    EXPECT_EQ(shownWidth(), 3) << "B's small cover stays: B has no large one, A's came too late";
    // Lookups run one after another: once C's cover shows, nothing of A's can come.
    deliver(tidalTrack("C"));
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 30; }));
    EXPECT_EQ(m_shown, (std::vector<int>{0, 2, 0, 3, 0, 30}));
}

// Leaving a track ends its cover's download; coming back downloads it again, without a
// search: the catalogue's answer is remembered.
TEST_F(ArtworkLoadingTest, returningToATrackDownloadsItsCoverWithoutSearchingAgain)
{
    m_server.hold(u"/art/A/1600x1600bb.png"_s);
    deliver(tidalTrack("A"));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/art/A/1600x1600bb.png"_s) == 1; }));
    deliver(tidalTrack("B"));
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 20; })) << "B's lookup is not held up by A's";
    deliver(tidalTrack("A"));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/art/A/1600x1600bb.png"_s) == 2; }));

    m_server.release(u"/art/A/1600x1600bb.png"_s);
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 10; }));
    EXPECT_EQ(searchesFor(u"A"_s), 1);
}

// The player switching between two tracks of one album, a hundred times as fast as the
// store takes records: one lookup, whether the catalogue has the album or not (a search
// of the album, and of the song when the album is not found), at the catalogue's pace.
TEST_F(ArtworkLoadingTest, aBurstOfChangesBetweenTracksOfOneAlbumLooksItUpOnce)
{
    makeStore(ArtworkProvider::cataloguePace);
    m_unknown.unite({u"U"_s, u"U1"_s, u"U2"_s});
    // The catalogue answers between records, as it would while the player switches.
    const auto switchBetween = [&](const std::string& album, const std::string& one, const std::string& two) {
        for (int i = 0; i < 100; ++i) {
            deliver(albumTrack(album, i % 2 == 0 ? one : two));
            QCoreApplication::processEvents();
        }
    };
    switchBetween("U", "U1", "U2");
    ASSERT_TRUE(waitUntil([&] { return searchesFor(u"U1"_s) + searchesFor(u"U2"_s) >= 1; }))
        << "the album, then the song";
    switchBetween("A", "One", "Two");
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 10; }));
    // Lookups run one after another: once C's cover shows, every lookup before it is over.
    deliver(tidalTrack("C"));
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 30; }));

    EXPECT_EQ(searchesFor(u"U"_s), 1);
    EXPECT_EQ(searchesFor(u"U1"_s) + searchesFor(u"U2"_s), 1) << "the song of the track shown then";
    EXPECT_EQ(searchesFor(u"A"_s), 1);
    EXPECT_EQ(requestsFor(u"/art/A/"_s), 1);
    EXPECT_EQ(requestsFor(u"/search"_s), 4);
}

// Fifty albums, one after another as fast as the store takes them: the searches made are
// a burst's worth at most, then the last album's when the pace allows it; the others,
// left, are never searched, and only the cover of an album still shown is downloaded.
TEST_F(ArtworkLoadingTest, aFloodOfAlbumsSearchesOnlyTheLatestAtTheCataloguePace)
{
    constexpr int albums = 50;
    for (int n = 0; n < albums; ++n)
        m_server.serve(u"/art/F%1/1600x1600bb.png"_s.arg(n), Response{200, pngBytes(40 + n, 40 + n), "image/png"});
    makeStore(ArtworkProvider::cataloguePace);
    const auto began = std::chrono::steady_clock::now();
    for (int n = 0; n < albums; ++n) {
        deliver(tidalTrack("F" + std::to_string(n)));
        QCoreApplication::processEvents();  // the catalogue answers between records
    }
    const auto delivered = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 40 + albums - 1; }));

    const int searches = requestsFor(u"/search"_s);
    const auto paced = std::chrono::duration_cast<std::chrono::milliseconds>(delivered - began)
        / ArtworkProvider::cataloguePace.interval;
    EXPECT_LE(searches, ArtworkProvider::cataloguePace.burst + 1 + int(paced));
    EXPECT_EQ(searchesFor(u"F%1"_s.arg(albums - 1)), 1);
    EXPECT_LE(requestsFor(u"/art/"_s), searches);
    EXPECT_EQ(requestsFor(u"/art/F%1/"_s.arg(albums - 1)), 1);
}

// Until covers are wanted, no lookup starts: the catalogue hears nothing, and the network half
// is not even loaded (the store's own copy of the module, so that no other test's counts).
// Wanted, the current track's cover is looked up at once; the tracks before it never are.
TEST_F(ArtworkLoadingTest, noLookupStartsUntilCoversAreWantedThenTheCurrentTracksDoes)
{
    QTemporaryDir directory;
    const QString module = directory.filePath(u"cover-lookup.so"_s);
    ASSERT_TRUE(QFile::copy(coverLookupModule(), module)) << coverLookupModule().toStdString();
    makeStore(TokenBucket::unlimited, module);
    m_store->setLargeCoversWanted(false);

    deliver(tidalTrack("A", smallCover(2)));
    deliver(tidalTrack("B", smallCover(3)));
    // Once the artwork thread reports, every lookup asked for before has taken its turn there.
    bool reported = false;
    QObject::connect(&m_store->artworkProvider(), &ArtworkProvider::cacheStateReported, m_store.get(),
        [&] { reported = true; });
    m_store->artworkProvider().reportCacheState();
    ASSERT_TRUE(waitUntil([&] { return reported; }));
    EXPECT_FALSE(ProcessProbe::mapsFile(module.toStdString()));
    EXPECT_EQ(m_server.requests().size(), 0u);
    EXPECT_EQ(shownWidth(), 3);

    m_store->setLargeCoversWanted(true);
    ASSERT_TRUE(waitUntil([&] { return shownWidth() == 20; }));
    EXPECT_TRUE(ProcessProbe::mapsFile(module.toStdString()));
    EXPECT_EQ(searchesFor(u"A"_s), 0);
    EXPECT_EQ(requestsFor(u"/art/A/"_s), 0);
    EXPECT_EQ(m_shown, (std::vector<int>{0, 2, 0, 3, 20}));
}

}  // namespace
