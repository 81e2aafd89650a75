// Resident memory of the whole application over an evening of music: 200 tracks from 200
// albums, each with its 1600 px cover from the catalogue, shown in the open panel
// (AlbumPlayback: a stand-in adapter fed the records of a TIDAL player, the catalogue on
// loopback). The cover cache is bounded, so the growth past a warm-up is compared with
// what the cache may keep (its budget, or all the covers when they fit in it) plus 4 KB
// per album.
//
//   vellum_memory_bench [--albums=N]   (default 200)
// soak/AlbumCoverSoak.cpp plays 2,000 albums the same way and checks that memory levels off.

#include "AlbumPlayback.h"
#include "ArtworkProvider.h"
#include "BenchFigures.h"
#include "BenchOptions.h"
#include "PrivateBus.h"
#include "ProcessCost.h"
#include "VirtualDisplay.h"

#include <QApplication>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int warmUpAlbums = 10;
constexpr std::size_t allowancePerAlbum = 4 * 1024;

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);  // as vellum itself does
    VirtualDisplay display;
    PrivateBus bus;
    if (!display.isRunning() || !bus.isRunning()) {
        std::fprintf(stderr, "memory bench: Xvfb or dbus-daemon did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int albums = benchOption(QStringLiteral("albums"), 200);

    AlbumPlayback playback(warmUpAlbums + albums);
    if (!playback.error().isEmpty()) {
        std::fprintf(stderr, "memory bench: %s\n", qPrintable(playback.error()));
        return 1;
    }
    // The first albums load the JPEG plugin, the network manager and the allocator's
    // arenas; they are not what an album costs.
    int result = 0;
    for (int i = 0; i < warmUpAlbums && result == 0; ++i)
        result = playback.play(i) ? 0 : 1;
    const std::uint64_t before = ProcessCost::read(getpid())->residentBytes;
    for (int i = warmUpAlbums; i < warmUpAlbums + albums && result == 0; ++i)
        result = playback.play(i) ? 0 : 1;
    const std::uint64_t after = ProcessCost::read(getpid())->residentBytes;

    if (result != 0) {
        std::fprintf(stderr, "memory bench: a cover never showed\n");
        return result;
    }
    const qint64 coverBytes = playback.cover().size();
    const double growth = double(after) - double(before);
    const double kept =
        double(std::min<qint64>(ArtworkProvider::cacheBudgetBytes, qint64(albums + warmUpAlbums) * coverBytes));
    const double target = kept + double(allowancePerAlbum) * albums;
    std::printf("Memory: %d tracks of %d albums with 1600 px covers (%lld-byte JPEG, shown %d px wide), panel open\n",
        albums, albums, static_cast<long long>(coverBytes), playback.shownCoverWidth());
    std::printf("  resident after %d warm-up albums %.1f MB, after %d more %.1f MB\n", warmUpAlbums,
        double(before) / 1e6, albums, double(after) / 1e6);
    std::printf("  growth %.1f MB, %.0f bytes per album; target at most %.1f MB (the cover cache's %.1f MB + 4 KB an "
                "album): %s\n",
        growth / 1e6, growth / albums, target / 1e6, kept / 1e6, growth <= target ? "met" : "MISSED");
    recordFigure("memory.resident_after_warm_up", double(before) / 1e6, "MB");
    recordFigure("memory.resident_at_end", double(after) / 1e6, "MB");
    recordFigure("memory.growth", growth / 1e6, "MB");
    recordFigure("memory.growth_per_album", growth / albums, "bytes");
    return growth <= target ? 0 : 1;
}
