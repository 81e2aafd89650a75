// The large-cover lookup against a catalogue and artwork server on loopback: what is
// requested, in which order, what is cached and remembered and for how long, how every
// kind of failure ends, and which cover addresses are fetched.

#include "ArtworkDecoding.h"
#include "ArtworkFixture.h"
#include "ArtworkProvider.h"
#include "LoopbackHttpServer.h"
#include "ProcessProbe.h"
#include "QtPrinters.h"
#include "Records.h"
#include "StandardErrorCapture.h"
#include "StreamingHttpServer.h"
#include "Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

QByteArray result(const QString& artist, const QString& album, const QString& title, const QString& artwork)
{
    QByteArray json = R"({"artistName":")" + artist.toUtf8() + R"(","collectionName":")" + album.toUtf8()
        + R"(","trackName":")" + title.toUtf8() + '"';
    if (!artwork.isNull())
        json += R"(,"artworkUrl100":")" + artwork.toUtf8() + '"';
    return json + '}';
}

Response results(const QList<QByteArray>& items, int status = 200)
{
    return Response{status,
        R"({"resultCount":)" + QByteArray::number(items.size()) + R"(,"results":[)" + items.join(',') + "]}"};
}

// A small cover written to `name` in `dir`, a local file no lookup may ever read; its path,
// or none when it could not be written.
QString writeLocalCover(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    const QByteArray cover = pngBytes(5, 5);
    if (!file.open(QIODevice::WriteOnly) || file.write(cover) != cover.size())
        return {};
    return file.fileName();
}

Response image(const QByteArray& bytes, int status = 200)
{
    return Response{status, bytes, "image/png"};
}

// Keeps a thread busy, as decoding a large cover would, until release() or the end of
// its scope.
class BusyThread {
public:
    explicit BusyThread(QThread& thread)
    {
        m_onThread->moveToThread(&thread);
        QMetaObject::invokeMethod(
            m_onThread,
            [this] {
                m_entered.release();
                m_released.acquire();
            },
            Qt::QueuedConnection);
        m_entered.acquire();
    }
    ~BusyThread()
    {
        release();
        m_onThread->deleteLater();
    }

    void release()
    {
        if (!std::exchange(m_done, true))
            m_released.release();
    }

private:
    QObject* m_onThread = new QObject;  // the context of the call on the thread, deleted there
    QSemaphore m_entered;
    QSemaphore m_released;
    bool m_done = false;
};

class ArtworkProviderTest : public testing::Test {
protected:
    // A provider of the catalogue on loopback, searching it as fast as lookups ask: the
    // pace is not what these tests are about.
    ArtworkProvider& provider(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return provider(ArtworkProvider::Options{.catalogueUrl = m_server.baseUrl(),
            .requestTimeout = timeout,
            .searchPace = TokenBucket::unlimited});
    }
    ArtworkProvider& provider(ArtworkProvider::Options options)
    {
        if (!m_provider)
            m_provider = std::make_unique<ArtworkProvider>(std::move(options));
        return *m_provider;
    }

    // Starts a lookup; the slot fills with the answer when it comes.
    std::shared_ptr<std::optional<std::optional<QImage>>> start(const NowPlaying& record)
    {
        auto slot = std::make_shared<std::optional<std::optional<QImage>>>();
        provider().highResArtwork(record, &m_receiver,
            [slot](std::optional<QImage> image) { *slot = std::move(image); });
        return slot;
    }

    std::optional<QImage> ask(const NowPlaying& record)
    {
        const auto slot = start(record);
        EXPECT_TRUE(waitUntil([&] { return slot->has_value(); }));
        return slot->value_or(std::nullopt);
    }

    // What the provider's cache holds, once the lookups asked for before have taken their turn.
    ArtworkProvider::CacheState cacheState()
    {
        std::optional<ArtworkProvider::CacheState> state;
        const QMetaObject::Connection connection = QObject::connect(&provider(), &ArtworkProvider::cacheStateReported,
            &m_receiver, [&](const ArtworkProvider::CacheState& reported) { state = reported; });
        provider().reportCacheState();
        EXPECT_TRUE(waitUntil([&] { return state.has_value(); }));
        QObject::disconnect(connection);
        return state.value_or(ArtworkProvider::CacheState{});
    }

    // The searches made so far, as "entity:term".
    QStringList searches() const
    {
        QStringList list;
        for (const Request& request : m_server.requests()) {
            if (request.path == u"/search")
                list << request.query.queryItemValue(u"entity"_s) + u':'
                        + request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded);
        }
        return list;
    }

    QString art(const QString& name) const { return m_server.url(u"/art/"_s + name + u"/100x100bb.png"_s); }
    void serveArt(const QString& name, const QByteArray& bytes)
    {
        m_server.serve(u"/art/"_s + name + u"/1600x1600bb.png"_s, image(bytes));
    }

    QObject m_receiver;  // outlives the provider, as answers require
    LoopbackHttpServer m_server;
    std::unique_ptr<ArtworkProvider> m_provider;
};

TEST_F(ArtworkProviderTest, findsTheAlbumCoverOnceForEveryTrackOfTheAlbum)
{
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"One"_s, art(u"album"_s))}));
    serveArt(u"album"_s, pngBytes(16, 12));

    const std::optional<QImage> first = ask(tidalRecord(u"Band"_s, u"Album"_s, u"One"_s));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(16, 12));
    EXPECT_EQ(searches(), QStringList{u"album:Band Album"_s});
    EXPECT_EQ(m_server.count(u"/art/album/1600x1600bb.png"_s), 1);

    const std::optional<QImage> second = ask(tidalRecord(u"BAND"_s, u"album"_s, u"Two"_s));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(16, 12));
    EXPECT_EQ(m_server.requests().size(), 2u) << "answered from the cache";
}

TEST_F(ArtworkProviderTest, triesTheSongWhenTheAlbumFindsNothingUsable)
{
    // The album search's first qualifying result has no artwork address: that ends the
    // album search although a later result has one.
    m_server.serve(u"/search"_s, [this](const Request& request) {
        if (request.query.queryItemValue(u"entity"_s) == u"album")
            return results({result(u"Band"_s, u"Album"_s, u"x"_s, QString()),
                result(u"Band"_s, u"Album"_s, u"x"_s, art(u"later"_s))});
        return results({result(u"Other"_s, u"Album"_s, u"Song"_s, art(u"other"_s)),
            result(u"Band"_s, u"Single"_s, u"Song"_s, art(u"song"_s))});
    });
    serveArt(u"song"_s, pngBytes(8, 8));

    const std::optional<QImage> cover = ask(tidalRecord(u"Band"_s, u"Album"_s, u"Song"_s));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), QSize(8, 8));
    EXPECT_EQ(searches(), (QStringList{u"album:Band Album"_s, u"song:Band Song"_s}));
    EXPECT_EQ(m_server.count(u"/art/later/1600x1600bb.png"_s), 0);
    EXPECT_EQ(m_server.count(u"/art/other/1600x1600bb.png"_s), 0);
}

TEST_F(ArtworkProviderTest, recordsWithoutAnArtistOrKeyFindNothing)
{
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"Song"_s, art(u"album"_s))}));
    serveArt(u"album"_s, pngBytes(8, 8));

    EXPECT_FALSE(ask(tidalRecord(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_FALSE(ask(tidalRecord(u"Band"_s, std::nullopt, std::nullopt)));
    EXPECT_TRUE(m_server.requests().empty()) << "no key or no query: nothing is asked";

    EXPECT_FALSE(ask(tidalRecord(std::nullopt, u"Album"_s, u"Song"_s)));
    EXPECT_EQ(searches(), (QStringList{u"album: Album"_s, u"song: Song"_s}));
}

TEST_F(ArtworkProviderTest, aTermOfSeparatorsArrivesAsOneParameter)
{
    const QString artist = u"AC&DC = +1 #live"_s;
    EXPECT_FALSE(ask(tidalRecord(artist, std::nullopt, u"T.N.T?"_s)));
    ASSERT_EQ(m_server.requests().size(), 1u);
    const QUrlQuery query = m_server.requests().front().query;
    const QList<std::pair<QString, QString>> expected{{u"term"_s, artist + u" T.N.T?"_s}, {u"entity"_s, u"song"_s},
        {u"limit"_s, u"8"_s}, {u"media"_s, u"music"_s}};
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded), expected);
}

struct FailureCase {
    const char* name;
    Response (*search)();  // made when the test runs: some bodies are large
    Response (*download)();
    bool found;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArtworkFailureTest : public ArtworkProviderTest, public testing::WithParamInterface<FailureCase> {};

// A failure is remembered as a miss: the next lookup of the album, another of its tracks,
// asks nothing of the catalogue.
TEST_P(ArtworkFailureTest, answersNoneAndIsRemembered)
{
    Response search = GetParam().search();
    search.body.replace("ART", art(u"a"_s).toUtf8());
    m_server.serve(u"/search"_s, search);
    m_server.serve(u"/art/a/1600x1600bb.png"_s, GetParam().download());

    EXPECT_EQ(ask(tidalRecord(u"Band"_s, u"Album"_s, u"One"_s)).has_value(), GetParam().found);
    const std::size_t asked = m_server.requests().size();
    EXPECT_EQ(ask(tidalRecord(u"Band"_s, u"Album"_s, u"Two"_s)).has_value(), GetParam().found);
    EXPECT_EQ(m_server.requests().size(), asked);
}

const QByteArray matching = R"({"results":[{"artistName":"Band","collectionName":"Album","artworkUrl100":"ART"}]})";

INSTANTIATE_TEST_SUITE_P(Answers, ArtworkFailureTest,
    testing::Values(FailureCase{"errorStatusWithHtml",
                        [] {
                            return Response{500, "<html>Internal error</html>", "text/html"};
                        },
                        [] { return image(pngBytes(4, 4)); }, false},
        FailureCase{"errorStatusesDoNotDecide",
            [] {
                return Response{404, matching};
            },
            [] { return image(pngBytes(4, 4), 500); }, true},
        FailureCase{"searchOfBinaryGarbage",
            [] {
                return Response{200, QByteArray("\0\xff{\"results\":[\x01", 15) + QByteArray(4096, '\xfe')};
            },
            [] { return image(pngBytes(4, 4)); }, false},
        FailureCase{"searchCutShort",
            [] {
                return Response{200, matching.left(matching.indexOf("ART") + 3)};
            },
            [] { return image(pngBytes(4, 4)); }, false},
        FailureCase{"imageNotFound",
            [] {
                return Response{200, matching};
            },
            [] {
                return Response{404, "not found", "text/plain"};
            },
            false},
        FailureCase{"imageUndecodable",
            [] {
                return Response{200, matching};
            },
            [] { return image("GIF89a but not really"); }, false},
        FailureCase{"imageTooLarge",
            [] {
                return Response{200, matching};
            },
            [] { return image(pngBytes(4, 4) + QByteArray(ArtworkProvider::maxImageBytes, '\0')); }, false},
        FailureCase{"searchTooLarge",
            [] {
                QByteArray padded = matching;
                padded.insert(1, R"("padding":")" + QByteArray(ArtworkProvider::maxResponseBytes, 'x') + R"(",)");
                return Response{200, padded};
            },
            [] { return image(pngBytes(4, 4)); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ArtworkProviderTest, aHangingServerTimesOut)
{
    m_server.serve(u"/search"_s, Response{.hang = true});
    provider(std::chrono::milliseconds(500));
    EXPECT_FALSE(ask(tidalRecord(u"Slow"_s, u"Album"_s, std::nullopt)));
    EXPECT_EQ(m_server.count(u"/search"_s), 1);
}

// The lookup of a track left is answered with none at once and asks nothing more; the
// new track's goes ahead. A track of the same album carries on the lookup under way.
TEST_F(ArtworkProviderTest, aNewTrackEndsTheLookupOfTheTrackLeft)
{
    m_server.serve(u"/search"_s, [this](const Request& request) {
        if (request.query.queryItemValue(u"term"_s).startsWith(u"Slow"))
            return Response{.hang = true};
        return results({result(u"Fast"_s, u"Album"_s, u"Song"_s, art(u"fast"_s))});
    });
    serveArt(u"fast"_s, pngBytes(6, 6));

    const auto slow = start(tidalRecord(u"Slow"_s, u"Album"_s, u"Song"_s));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/search"_s) == 1; }));
    const auto fast = start(tidalRecord(u"Fast"_s, u"Album"_s, u"Song"_s));
    ASSERT_TRUE(waitUntil([&] { return fast->has_value(); }));
    EXPECT_TRUE(fast->value());
    ASSERT_TRUE(slow->has_value()) << "answered before the new track's";
    EXPECT_FALSE(slow->value());
    EXPECT_EQ(searches(), (QStringList{u"album:Slow Album"_s, u"album:Fast Album"_s}))
        << "no song search for the track left";

    m_server.hold(u"/art/other/1600x1600bb.png"_s);
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Other"_s, u"One"_s, art(u"other"_s))}));
    serveArt(u"other"_s, pngBytes(9, 9));
    const auto one = start(tidalRecord(u"Band"_s, u"Other"_s, u"One"_s));
    ASSERT_TRUE(waitUntil([&] { return m_server.count(u"/art/other/1600x1600bb.png"_s) == 1; }));
    const auto two = start(tidalRecord(u"Band"_s, u"Other"_s, u"Two"_s));
    ASSERT_TRUE(waitUntil([&] { return one->has_value(); }));
    EXPECT_FALSE(one->value());
    m_server.release(u"/art/other/1600x1600bb.png"_s);
    ASSERT_TRUE(waitUntil([&] { return two->has_value(); }));
    ASSERT_TRUE(two->value()) << "the same album's cover, for the track now shown";
    EXPECT_EQ(two->value()->size(), QSize(9, 9));
    EXPECT_EQ(searches().size(), 3);
    EXPECT_EQ(m_server.count(u"/art/other/1600x1600bb.png"_s), 1);
}

// Runs the event loop until the server gets no further: its count unchanged over several
// checks in a row, or all of its answer sent. What it got to is the figure judged, not how
// long that took.
qint64 waitUntilStalled(const StreamingHttpServer& server, qint64 all)
{
    qint64 last = -1;
    int unchanged = 0;
    waitUntil(
        [&] {
            const qint64 now = server.bytesSent();
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 50 || now >= all;
        },
        std::chrono::seconds(60));
    return server.bytesSent();
}

struct EndlessCase {
    const char* name;
    bool search;  // the search answer never ends; else the cover's download
};

void PrintTo(const EndlessCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndlessAnswerTest : public ArtworkProviderTest, public testing::WithParamInterface<EndlessCase> {};

// An answer that never ends, sent as fast as loopback takes it while the artwork thread
// is busy (decoding another cover): Qt's network thread stops reading once the reply holds
// the limit, so the server gets no further than that and what the sockets' kernel buffers
// take, and once the thread is free the lookup ends with no cover and the connection closed.
TEST_P(EndlessAnswerTest, isRefusedHoldingNoMoreThanTheLimit)
{
    const bool search = GetParam().search;
    const qint64 limit = search ? ArtworkProvider::maxResponseBytes : ArtworkProvider::maxImageBytes;
    const qint64 all = qint64(64) << 20;  // where the server gives up; far beyond the bound here
    StreamingHttpServer endless(StreamingHttpServer::Options{.contentType = search ? "application/json" : "image/png",
        .head = search ? QByteArray(R"({"results":[{"artistName":"Band","collectionName":"Album","padding":")")
                       : pngBytes(4, 4),
        .bytesPerAnswer = all});
    const QString cover = endless.url(u"/art/a/100x100bb.png"_s);
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"Song"_s, cover)}));
    provider(ArtworkProvider::Options{search ? endless.baseUrl() : m_server.baseUrl()});
    ASSERT_TRUE(ProcessProbe::resetPeakResident());
    const std::size_t residentBefore = ProcessProbe::residentBytes();

    const auto slot = start(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return endless.bytesSent() > 0; }));
    BusyThread busy(m_provider->lookupThread());
    const qint64 sent = waitUntilStalled(endless, all);
    // The kernel's buffers on both ends of a loopback connection take a few MiB at most.
    EXPECT_LT(sent, limit + (qint64(16) << 20)) << sent / (1 << 20) << " MiB sent of an endless answer";
    EXPECT_FALSE(slot->has_value());

    busy.release();
    ASSERT_TRUE(waitUntil([&] { return slot->has_value(); }));
    EXPECT_FALSE(slot->value());
    EXPECT_TRUE(waitUntil([&] { return endless.openConnections() == 0; })) << "the client hung up";
    EXPECT_EQ(endless.requestCount(), 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers keep shadow and quarantined memory resident; the size is measured in plain builds";
#endif
    const std::size_t growth = ProcessProbe::peakResidentBytes() - residentBefore;
    EXPECT_LT(growth, std::size_t(limit) + (std::size_t(32) << 20)) << growth / (1 << 20) << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Answers, EndlessAnswerTest,
    testing::Values(EndlessCase{"search", true}, EndlessCase{"cover", false}),
    [](const auto& param) { return std::string(param.param.name); });

class TricklingAnswerTest : public ArtworkProviderTest, public testing::WithParamInterface<EndlessCase> {};

// A byte every 100 ms never leaves the connection silent for the time-out (here a minute),
// yet the answer would never be whole: the request's deadline ends it, and the lookup with it.
TEST_P(TricklingAnswerTest, endsAtTheRequestDeadline)
{
    const bool search = GetParam().search;
    StreamingHttpServer trickle(StreamingHttpServer::Options{.contentType = search ? "application/json" : "image/png",
        .head = search ? QByteArray(R"({"results":[)") : pngBytes(4, 4).left(20),
        .interval = std::chrono::milliseconds(100)});
    m_server.serve(u"/search"_s,
        results({result(u"Band"_s, u"Album"_s, u"Song"_s, trickle.url(u"/art/a/100x100bb.png"_s))}));
    provider(ArtworkProvider::Options{.catalogueUrl = search ? trickle.baseUrl() : m_server.baseUrl(),
        .requestTimeout = std::chrono::minutes(1),
        .requestDeadline = std::chrono::milliseconds(1500)});

    const auto slot = start(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return slot->has_value(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(slot->value());
    EXPECT_GT(trickle.bytesSent(), 0) << "the answer had begun";
    EXPECT_TRUE(waitUntil([&] { return trickle.openConnections() == 0; })) << "the client hung up";
}

INSTANTIATE_TEST_SUITE_P(Answers, TricklingAnswerTest,
    testing::Values(EndlessCase{"search", true}, EndlessCase{"cover", false}),
    [](const auto& param) { return std::string(param.param.name); });

// A 64 px cover padded to 30 MB (as any server may send) is refused outright: a cover at
// the catalogue's 1600 px never needs that much.
TEST_F(ArtworkProviderTest, aCoverPaddedPastThePerCoverLimitIsRefused)
{
    const QByteArray padded = pngBytes(64, 64) + QByteArray(30'000'000, '\0');
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"Song"_s, art(u"padded"_s))}));
    serveArt(u"padded"_s, padded);
    EXPECT_FALSE(ask(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt)));

    const QByteArray within = pngBytes(64, 64) + QByteArray(ArtworkProvider::maxImageBytes - 4096, '\0');
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Within"_s, u"Song"_s, art(u"within"_s))}));
    serveArt(u"within"_s, within);
    const std::optional<QImage> accepted = ask(tidalRecord(u"Band"_s, u"Within"_s, std::nullopt));
    ASSERT_TRUE(accepted) << "under the limit, padding is no fault";
    EXPECT_EQ(accepted->size(), QSize(64, 64));
}

// Albums whose covers, each within the per-cover limit, add up to more than the cache's
// budget: the cache keeps what fits, the least recently used going first. A cover dropped
// is downloaded again when asked for; one used lately is not.
TEST_F(ArtworkProviderTest, theCacheKeepsTheMostRecentlyUsedCoversWithinItsBudget)
{
    // Five of these pass the budget; four fit.
    const qsizetype coverBytes = qsizetype(ArtworkProvider::cacheBudgetBytes / 5);
    ASSERT_LT(coverBytes, ArtworkProvider::maxImageBytes);
    const auto album = [](int n) { return u"Album %1"_s.arg(n); };
    const auto artName = [](int n) { return u"a%1"_s.arg(n); };
    m_server.serve(u"/search"_s, [&](const Request& request) {
        const QString term = request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded);
        const int n = term.section(u' ', 2).toInt();
        return results({result(u"Band"_s, album(n), u"Song"_s, art(artName(n)))});
    });
    for (int n = 0; n < 7; ++n)
        serveArt(artName(n), pngBytes(8 + n, 8) + QByteArray(coverBytes, '\0'));
    const auto show = [&](int n) {
        const std::optional<QImage> cover = ask(tidalRecord(u"Band"_s, album(n), std::nullopt));
        return cover ? cover->width() - 8 : -1;  // which cover it is
    };
    const auto downloads = [&](int n) { return m_server.count(u"/art/"_s + artName(n) + u"/1600x1600bb.png"_s); };
    const auto keys = [&] {
        QStringList albums;
        for (const QString& key : cacheState().keys)
            albums << key.section(u' ', 1);
        return albums;
    };

    for (int n = 0; n < 6; ++n)
        ASSERT_EQ(show(n), n);
    EXPECT_EQ(keys(), (QStringList{u"5"_s, u"4"_s, u"3"_s, u"2"_s}));
    EXPECT_LE(cacheState().bytes, ArtworkProvider::cacheBudgetBytes);

    EXPECT_EQ(show(2), 2);  // the least recently used, now the most
    EXPECT_EQ(downloads(2), 1) << "still cached";
    EXPECT_EQ(show(6), 6);  // drops 3, the least recently used now
    EXPECT_EQ(keys(), (QStringList{u"6"_s, u"2"_s, u"5"_s, u"4"_s}));
    EXPECT_EQ(show(2), 2);
    EXPECT_EQ(downloads(2), 1) << "used lately: still cached";
    EXPECT_EQ(show(3), 3);
    EXPECT_EQ(downloads(3), 2) << "dropped: downloaded again";
    EXPECT_EQ(show(0), 0);
    EXPECT_EQ(downloads(0), 2);
    EXPECT_LE(cacheState().bytes, ArtworkProvider::cacheBudgetBytes);
}

// Covers are decoded for the sharpest screen there is: no sharper, never under a pixel a
// point, never past the largest ratio.
TEST_F(ArtworkProviderTest, theDisplayEdgeFollowsTheScreensPixelRatioWithinItsBounds)
{
    for (const auto& [ratio, edge] : {std::pair{1.0, 372}, std::pair{1.25, 465}, std::pair{2.0, 744},
             std::pair{0.5, 372}, std::pair{8.0, 1116}, std::pair{std::nan(""), 372}}) {
        provider().setDisplaySide(372, ratio);
        EXPECT_EQ(provider().displayEdge(), edge) << ratio;
    }
}

// A cover of 8192 pixels a side shown in a small square is decoded at the square's size:
// the JPEG decoder works at a fraction of the size, and the full 256 MiB of pixels is
// never allocated.
TEST_F(ArtworkProviderTest, anOversizedCoverIsDecodedAtTheDisplaySize)
{
    static const QByteArray large = jpegBytes(maxArtworkEdge, maxArtworkEdge);
    ASSERT_LT(large.size(), ArtworkProvider::maxImageBytes) << "it must be downloaded whole";
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"Song"_s, art(u"large"_s))}));
    serveArt(u"large"_s, large);
    provider().setDisplaySide(100, ArtworkProvider::maxDevicePixelRatio);
    EXPECT_EQ(provider().displayEdge(), 100 * ArtworkProvider::maxDevicePixelRatio);
    ASSERT_TRUE(ProcessProbe::resetPeakResident());
    const std::size_t residentBefore = ProcessProbe::residentBytes();

    const std::optional<QImage> shown = ask(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), QSize(300, 300));
    EXPECT_NEAR(shown->pixelColor(150, 150).green(), QColor(Qt::darkCyan).green(), 8) << "the picture itself";
    EXPECT_NEAR(shown->pixelColor(150, 150).red(), QColor(Qt::darkCyan).red(), 8);
    const std::optional<QImage> again = ask(tidalRecord(u"Band"_s, u"Album"_s, u"Other"_s));
    ASSERT_TRUE(again) << "from the cache, decoded the same way";
    EXPECT_EQ(again->size(), QSize(300, 300));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers keep shadow and quarantined memory resident; the size is measured in plain builds";
#endif
    const std::size_t growth = ProcessProbe::peakResidentBytes() - residentBefore;
    EXPECT_LT(growth, std::size_t(64) << 20) << growth / (1 << 20) << " MiB";
}

// 30000 pixels a side in a small file: several gigabytes once decoded. It is refused from
// its header, so nothing near its decoded size is ever allocated.
TEST_F(ArtworkProviderTest, aCoverOfThirtyThousandPixelsASideIsRefusedUndecoded)
{
    static const QByteArray huge = [] {
        QImage bits(30000, 30000, QImage::Format_Mono);
        bits.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bits.save(&buffer, "PNG");
        return bytes;
    }();
    QByteArray shared = huge;  // QBuffer wants a non-const array; this one is not copied
    QBuffer encoded(&shared);
    encoded.open(QIODevice::ReadOnly);
    ASSERT_EQ(QImageReader(&encoded).size(), QSize(30000, 30000));
    ASSERT_LT(huge.size(), ArtworkProvider::maxImageBytes) << "it must be downloaded whole";
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Album"_s, u"Song"_s, art(u"huge"_s))}));
    serveArt(u"huge"_s, huge);
    ASSERT_TRUE(ProcessProbe::resetPeakResident());
    const std::size_t residentBefore = ProcessProbe::residentBytes();

    EXPECT_FALSE(ask(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt)));
    EXPECT_EQ(m_server.count(u"/art/huge/1600x1600bb.png"_s), 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers keep shadow and quarantined memory resident; the size is measured in plain builds";
#endif
    const std::size_t growth = ProcessProbe::peakResidentBytes() - residentBefore;
    EXPECT_LT(growth, std::size_t(64) << 20) << growth / (1 << 20) << " MiB";
}

// A catalogue that moves its search elsewhere is followed as Qt's default policy would
// follow it: to http and https addresses only, and never from https down to http. A search
// moved to a file is not read, though the file holds a matching answer.
TEST_F(ArtworkProviderTest, aMovedSearchIsFollowedOnlyToWebAddressesNoLessSafe)
{
    ASSERT_TRUE(LoopbackHttpServer::trustLoopbackCertificate());
    LoopbackHttpServer secure(LoopbackHttpServer::Scheme::https);
    const QByteArray answer = results({result(u"Band"_s, u"Album"_s, u"Song"_s, art(u"a"_s))}).body;
    serveArt(u"a"_s, pngBytes(5, 5));
    m_server.serve(u"/answer"_s, Response{200, answer});
    secure.serve(u"/answer"_s, Response{200, answer});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"answer.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(answer);
    file.close();

    struct Move {
        LoopbackHttpServer& catalogue;
        QString location;
        bool followed;
    };
    const Move moves[] = {
        {m_server, m_server.url(u"/answer"_s), true},
        {m_server, QUrl::fromLocalFile(file.fileName()).toString(), false},
        {secure, secure.url(u"/answer"_s), true},
        {secure, m_server.url(u"/answer"_s), false},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.catalogue.baseUrl().toStdString() + " to " + move.location.toStdString());
        move.catalogue.serve(u"/search"_s, Response{302, "", "text/plain", move.location.toUtf8()});
        ArtworkProvider provider(ArtworkProvider::Options{move.catalogue.baseUrl()});  // each with an empty cache
        auto slot = std::make_shared<std::optional<std::optional<QImage>>>();
        provider.highResArtwork(tidalRecord(u"Band"_s, u"Album"_s, std::nullopt), &m_receiver,
            [slot](std::optional<QImage> image) { *slot = std::move(image); });
        ASSERT_TRUE(waitUntil([&] { return slot->has_value(); }));
        EXPECT_EQ(slot->value().has_value(), move.followed);
    }
    EXPECT_EQ(m_server.count(u"/art/a/1600x1600bb.png"_s), 2) << "downloaded for the moves followed only";
}

TEST_F(ArtworkProviderTest, artworkAddressesOtherThanHttpAreNeverRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString localCover = writeLocalCover(dir, u"1600x1600bb.png"_s);
    ASSERT_FALSE(localCover.isEmpty());
    const QString local = QUrl::fromLocalFile(dir.filePath(u"100x100bb.png"_s)).toString();

    const QStringList refused{local, u"data:image/png;base64,"_s + QString::fromLatin1(pngBytes(5, 5).toBase64()),
        u"qrc:/100x100bb.png"_s, m_server.url(u"/redirect/100x100bb.png"_s)};
    m_server.serve(u"/redirect/1600x1600bb.png"_s,
        Response{302, "", "text/plain", QUrl::fromLocalFile(localCover).toEncoded()});
    for (const QString& address : refused) {
        const QString album = u"Album "_s + QString::number(refused.indexOf(address));  // each looked up afresh
        m_server.serve(u"/search"_s, results({result(u"Band"_s, album, u"Song"_s, address)}));
        EXPECT_FALSE(ask(tidalRecord(u"Band"_s, album, std::nullopt))) << address.left(60).toStdString();
    }
    EXPECT_EQ(m_server.count(u"/search"_s), refused.size());

    // A redirect to another http address is followed.
    m_server.serve(u"/moved/1600x1600bb.png"_s,
        Response{301, "", "text/plain", art(u"here"_s).replace(u"100x100"_s, u"1600x1600"_s).toUtf8()});
    serveArt(u"here"_s, pngBytes(7, 7));
    m_server.serve(u"/search"_s,
        results({result(u"Band"_s, u"Moved"_s, u"Song"_s, m_server.url(u"/moved/100x100bb.png"_s))}));
    const std::optional<QImage> moved = ask(tidalRecord(u"Band"_s, u"Moved"_s, std::nullopt));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), QSize(7, 7));
}

TEST_F(ArtworkProviderTest, ThePlayersOwnCoverServesOnlyWhenTheCatalogueHasNone)
{
    m_server.serve(u"/search"_s, results({}));
    m_server.serve(u"/player/cover.png"_s, image(pngBytes(10, 10)));
    NowPlaying record = tidalRecord(u"Band"_s, u"Album"_s, u"Song"_s);
    record.artworkURL = m_server.url(u"/player/cover.png"_s);

    const std::optional<QImage> cover = ask(record);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), QSize(10, 10));
    EXPECT_EQ(searches(), (QStringList{u"album:Band Album"_s, u"song:Band Song"_s}));
    EXPECT_EQ(m_server.count(u"/player/cover.png"_s), 1);

    // The album is remembered as missing from the catalogue, and the cover cached as the
    // player's: nothing is asked again.
    EXPECT_TRUE(ask(record));
    EXPECT_EQ(searches().size(), 2);
    EXPECT_EQ(m_server.count(u"/player/cover.png"_s), 1);

    // A track the catalogue cannot even be asked about still gets it.
    NowPlaying noArtist = tidalRecord(std::nullopt, std::nullopt, u"Song"_s);
    noArtist.artworkURL = record.artworkURL;
    EXPECT_TRUE(ask(noArtist));

    // The catalogue's cover wins when there is one.
    m_server.serve(u"/search"_s, results({result(u"Band"_s, u"Found"_s, u"Song"_s, art(u"album"_s))}));
    serveArt(u"album"_s, pngBytes(16, 16));
    record.album = u"Found"_s;
    record.artist = u"Band"_s;
    record.title = u"Other Song"_s;
    record.artworkURL = m_server.url(u"/player/other.png"_s);
    const std::optional<QImage> catalogue = ask(record);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->size(), QSize(16, 16));
    EXPECT_EQ(m_server.count(u"/player/other.png"_s), 0);

    // Addresses other than http and https are never read.
    m_server.serve(u"/search"_s, results({}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString localCover = writeLocalCover(dir, u"cover.png"_s);
    ASSERT_FALSE(localCover.isEmpty());
    for (const QString& address : {QUrl::fromLocalFile(localCover).toString(), u"ftp://127.0.0.1/cover.png"_s,
             u"not an address"_s, u"data:image/png;base64,"_s + QString::fromLatin1(pngBytes(5, 5).toBase64())}) {
        NowPlaying elsewhere = tidalRecord(u"Nobody"_s, u"Nothing"_s, u"None"_s);
        elsewhere.artworkURL = address;
        EXPECT_FALSE(ask(elsewhere)) << address.left(60).toStdString();
    }
}

// A player's cover address on loopback, in any form, is fetched only while the catalogue
// is on loopback too; with credentials in it, never. The catalogue elsewhere is never
// asked here: the record has nothing to search for.
TEST_F(ArtworkProviderTest, aPlayersCoverOnLoopbackIsFetchedOnlyWithTheCatalogueOnLoopback)
{
    m_server.serve(u"/player/cover.png"_s, image(pngBytes(10, 10)));
    const QString port = QString::number(QUrl(m_server.baseUrl()).port());
    const QString path = u"/player/cover.png?session=secret"_s;
    const QStringList loopback{u"http://127.0.0.1:"_s + port + path, u"http://2130706433:"_s + port + path,
        u"http://0x7f.1:"_s + port + path, u"http://[::ffff:127.0.0.1]:"_s + port + path,
        u"http://localhost:"_s + port + path};
    const auto cover = [](const QString& address) {
        NowPlaying record = tidalRecord(std::nullopt, std::nullopt, std::nullopt);
        record.artworkURL = address;
        return record;
    };
    {
        ArtworkProvider elsewhere(ArtworkProvider::Options{.catalogueUrl = u"https://catalogue.invalid"_s});
        StandardErrorCapture said;
        for (const QString& address : loopback + loopback) {  // each twice: said once
            auto slot = std::make_shared<std::optional<std::optional<QImage>>>();
            elsewhere.highResArtwork(cover(address), &m_receiver,
                [slot](std::optional<QImage> image) { *slot = std::move(image); });
            ASSERT_TRUE(waitUntil([&] { return slot->has_value(); })) << address.toStdString();
            EXPECT_FALSE(slot->value()) << address.toStdString();
        }
        // One line per address: 2130706433 and 0x7f.1 are 127.0.0.1 once read as addresses.
        const QStringList lines = said.text().split(u'\n', Qt::SkipEmptyParts);
        const QStringList expected{u"127.0.0.1"_s, u"[::ffff:127.0.0.1]"_s, u"localhost"_s};
        ASSERT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].contains(u"http://"_s + expected[i] + u':' + port + u"/player/cover.png,"_s))
                << lines[i].toStdString();
            EXPECT_TRUE(lines[i].endsWith(u"it is on loopback"_s)) << lines[i].toStdString();
            EXPECT_FALSE(lines[i].contains(u"secret"_s)) << "the query is never said";
        }
    }
    EXPECT_EQ(m_server.requests().size(), 0u);

    // The same addresses with the catalogue on loopback (the cover is cached after the first).
    for (const QString& address : loopback) {
        provider();
        EXPECT_TRUE(ask(cover(address))) << address.toStdString();
        m_provider.reset();
    }
    EXPECT_EQ(m_server.count(u"/player/cover.png"_s), loopback.size());

    // Credentials are refused outright, and so is a redirect to an address that carries them.
    m_server.serve(u"/player/moved.png"_s,
        Response{302, "", "text/plain", (u"http://user:pass@127.0.0.1:"_s + port + u"/player/cover.png"_s).toUtf8()});
    EXPECT_FALSE(ask(cover(u"http://user:pass@127.0.0.1:"_s + port + u"/player/cover.png"_s)));
    EXPECT_FALSE(ask(cover(m_server.url(u"/player/moved.png"_s))));
    EXPECT_EQ(m_server.count(u"/player/moved.png"_s), 1);
    EXPECT_EQ(m_server.count(u"/player/cover.png"_s), loopback.size());
}

}  // namespace
