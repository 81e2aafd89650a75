// The whole application over a long listening: 2,000 tracks of 2,000 albums (--albums N),
// each with its 1600 px cover from a catalogue on loopback, shown in the open panel before
// the next comes: the store, the delegate and the panel on Xvfb, fed by a stand-in
// adapter (AlbumPlayback, as vellum_memory_bench plays its 200). The cover cache is bounded
// in bytes, so resident memory must level off. It is read every 100 albums; the soak
// fails unless every cover showed, the resident size after the last album is under the
// bound (after the warm-up, plus the cache's whole budget, plus 16 MiB for the allocator
// and the covers decoded at any moment), and the second half of the run added at most
// 4 MiB.

#include "AlbumPlayback.h"
#include "ArtworkProvider.h"
#include "PrivateBus.h"
#include "ProcessProbe.h"
#include "SoakChecks.h"
#include "SoakOption.h"
#include "VirtualDisplay.h"

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <cstdio>
#include <map>

namespace {

using namespace Qt::StringLiterals;

// The first albums load the JPEG plugin, the network manager and the allocator's arenas.
constexpr int warmUpAlbums = 10;
constexpr std::size_t boundAllowance = std::size_t(16) << 20;
constexpr std::size_t secondHalfAllowance = std::size_t(4) << 20;
constexpr int reportEvery = 100;

double megabytes(std::size_t bytes)
{
    return double(bytes) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);  // as vellum itself does
    VirtualDisplay display;
    PrivateBus bus;
    if (!display.isRunning() || !bus.isRunning()) {
        std::fprintf(stderr, "album cover soak: Xvfb or dbus-daemon did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::optional<int> given = readSoakOption(application, u"Albums with covers through the whole application."_s,
        {u"albums"_s, u"How many albums to play (2000)."_s, u"count"_s, 2000, 2});
    if (!given)
        return 2;
    const int albums = *given;

    std::printf("album cover soak: %d albums, each a track with its 1600 px cover, panel open\n", albums);
    SoakChecks checks;
    AlbumPlayback playback(warmUpAlbums + albums);
    checks.check(playback.error().isEmpty(),
        u"the application runs on its stand-in adapter"_s
            + (playback.error().isEmpty() ? QString() : u": "_s + playback.error()));
    if (!playback.error().isEmpty())
        return checks.exitStatus();

    bool shown = true;
    for (int i = 0; i < warmUpAlbums && shown; ++i)
        shown = playback.play(i);
    const std::size_t warm = ProcessProbe::residentBytes();
    report(u"cover %1 bytes, shown %2 px wide; resident after %3 warm-up albums %4 MB"_s.arg(playback.cover().size())
               .arg(playback.shownCoverWidth())
               .arg(warmUpAlbums)
               .arg(megabytes(warm), 0, 'f', 1));

    QElapsedTimer clock;
    clock.start();
    std::map<int, std::size_t> resident;  // after that many albums past the warm-up
    int played = 0;
    for (; played < albums && shown; ++played) {
        shown = playback.play(warmUpAlbums + played);
        const int done = played + 1;
        if (shown && (done % reportEvery == 0 || done == albums || done == albums / 2)) {
            resident[done] = ProcessProbe::residentBytes();
            if (done % reportEvery == 0 || done == albums)
                report(u"%1 albums: resident %2 MB, %3 s"_s.arg(done)
                           .arg(megabytes(resident[done]), 0, 'f', 1)
                           .arg(clock.elapsed() / 1000));
        }
    }
    checks.check(shown, u"every cover showed (%1 of %2)"_s.arg(shown ? played : played - 1).arg(albums));
    if (!shown)
        return checks.exitStatus();

    const std::size_t last = resident[albums];
    const std::size_t half = resident[albums / 2];
    const std::size_t bound = warm + std::size_t(ArtworkProvider::cacheBudgetBytes) + boundAllowance;
    report(u"per album over the second half: %1 bytes"_s.arg((double(last) - double(half)) / (albums - albums / 2), 0,
        'f', 0));
    checks.check(last <= bound,
        u"resident after %1 albums %2 MB, under the bound of %3 MB (after the warm-up %4 MB + cover cache %5 MiB + 16 MiB)"_s
            .arg(albums)
            .arg(megabytes(last), 0, 'f', 1)
            .arg(megabytes(bound), 0, 'f', 1)
            .arg(megabytes(warm), 0, 'f', 1)
            .arg(ArtworkProvider::cacheBudgetBytes >> 20));
    checks.check(last <= half + secondHalfAllowance,
        u"levelled off: the second half (albums %1 to %2) added %3 MB, at most 4 MiB"_s.arg(albums / 2)
            .arg(albums)
            .arg((double(last) - double(half)) / 1e6, 0, 'f', 1));
    return checks.exitStatus();
}
