// Resident memory kept by the cover cache: the provider looks up 200 distinct albums whose
// covers are real-sized JPEGs (about 430 KB, 1600 × 1600) served on loopback. The cache
// keeps what fits its budget (ArtworkProvider::cacheBudgetBytes), the most recent first,
// so the growth is compared with that budget (or all the covers, when they fit in it)
// plus 4 KB per album. Decoded images are dropped as soon as they are answered, as the
// store drops a cover when the track changes.

#include "ArtworkProvider.h"
#include "BenchFigures.h"
#include "CoverCatalogue.h"
#include "LoopbackHttpServer.h"
#include "ProcessProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

constexpr int albums = 200;
constexpr int warmUpAlbums = 10;
constexpr std::size_t allowancePerAlbum = 4 * 1024;

bool lookUp(ArtworkProvider& provider, QObject& receiver, int album)
{
    NowPlaying record;
    record.artist = CoverCatalogue::artistName;
    record.album = CoverCatalogue::albumName(album);
    record.title = u"Song"_s;
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    auto found = std::make_shared<bool>(false);
    provider.highResArtwork(record, &receiver, [found, loop = QPointer(&loop)](std::optional<QImage> image) {
        *found = image.has_value();
        if (loop)
            loop->quit();
    });
    loop.exec();
    return *found;
}

// What the provider's cache holds, as it reports it.
ArtworkProvider::CacheState cacheState(ArtworkProvider& provider)
{
    ArtworkProvider::CacheState state;
    QEventLoop loop;
    QObject::connect(&provider, &ArtworkProvider::cacheStateReported, &loop,
        [&](const ArtworkProvider::CacheState& reported) {
            state = reported;
            loop.quit();
        });
    provider.reportCacheState();
    loop.exec();
    return state;
}

}  // namespace

int main(int argc, char** argv)
{
    // Decoded covers (10 MB each) always get pages of their own, returned when freed;
    // glibc's adaptive threshold would otherwise move them into the heap after the first
    // one, where a single lingering buffer would blur the figure by 50 KB per album.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    QCoreApplication app(argc, argv);
    const QByteArray cover = CoverCatalogue::photographLikeJpeg();

    LoopbackHttpServer server;
    CoverCatalogue::serve(server, cover, warmUpAlbums + albums);

    QObject receiver;
    ArtworkProvider provider(
        ArtworkProvider::Options{.catalogueUrl = server.baseUrl(), .searchPace = TokenBucket::unlimited});

    // The first lookups load the JPEG plugin and set up the network manager and the
    // allocator's arenas; they are not what a cached album costs.
    for (int i = 0; i < warmUpAlbums; ++i) {
        if (!lookUp(provider, receiver, i)) {
            std::fprintf(stderr, "warm-up lookup %d failed\n", i);
            return 1;
        }
    }
    malloc_trim(0);
    const std::size_t before = ProcessProbe::residentBytes();

    QElapsedTimer timer;
    timer.start();
    for (int i = warmUpAlbums; i < warmUpAlbums + albums; ++i) {
        if (!lookUp(provider, receiver, i)) {
            std::fprintf(stderr, "lookup %d failed\n", i);
            return 1;
        }
    }
    const qint64 elapsedMs = timer.elapsed();
    malloc_trim(0);
    const std::size_t after = ProcessProbe::residentBytes();

    const double growth = double(after) - double(before);
    const double kept =
        double(std::min<qint64>(ArtworkProvider::cacheBudgetBytes, qint64(warmUpAlbums + albums) * cover.size()));
    const double target = kept + double(allowancePerAlbum) * albums;
    const ArtworkProvider::CacheState cache = cacheState(provider);
    std::printf("artwork cache: %d albums, cover %lld bytes (1600x1600 JPEG), %.1f ms per uncached lookup\n", albums,
        static_cast<long long>(cover.size()), double(elapsedMs) / albums);
    std::printf("  cache: %lld covers, %.1f MiB of its %.1f MiB budget\n", static_cast<long long>(cache.keys.size()),
        double(cache.bytes) / 1048576.0, double(ArtworkProvider::cacheBudgetBytes) / 1048576.0);
    std::printf("  resident before %.1f MiB, after %.1f MiB\n", double(before) / 1048576.0, double(after) / 1048576.0);
    std::printf("  growth %.1f MiB (%.0f bytes per album); target at most %.1f MiB (what the cache may keep + 4 KB an "
                "album): %s\n",
        growth / 1048576.0, growth / albums, target / 1048576.0, growth <= target ? "met" : "MISSED");
    recordFigure("artwork_cache.uncached_lookup", double(elapsedMs) / albums, "ms");
    recordFigure("artwork_cache.cached_covers", double(cache.keys.size()), "covers");
    recordFigure("artwork_cache.resident_at_end", double(after) / 1048576.0, "MiB");
    recordFigure("artwork_cache.growth", growth / 1048576.0, "MiB");
    return growth <= target ? 0 : 2;
}
