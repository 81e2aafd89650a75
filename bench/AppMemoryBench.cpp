// Resident memory of the whole application over an evening of music: 200 tracks from 200
// albums, each with its 1600 px cover from the catalogue, shown in the open panel. The
// adapter is a stand-in that prints what the bench feeds it (the records of a TIDAL
// player); the catalogue is on loopback. The growth per album, past a warm-up, is
// compared with the encoded cover's size plus 4 KB.
//
//   vellum_memory_bench [--albums=N]   (default 200)

#include "AppDelegate.h"
#include "BenchOptions.h"
#include "CoverCatalogue.h"
#include "KeyablePanel.h"
#include "LinuxDesktop.h"
#include "LoopbackHttpServer.h"
#include "Platform.h"
#include "PrivateBus.h"
#include "ProcessCost.h"
#include "RecordingStatusItem.h"
#include "RepaintWatch.h"
#include "VirtualDisplay.h"
#include "EventLoopWait.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace std::chrono_literals;

constexpr int warmUpAlbums = 10;
constexpr std::size_t allowancePerAlbum = 4 * 1024;

// The adapter's stand-in: prints every line written into the feed.
constexpr const char* feedAdapter = R"(use strict;
open(my $feed, '<', $ENV{VELLUM_BENCH_FEED}) or exit 1;
$| = 1;
print while <$feed>;
)";

bool writeResources(const QDir& directory)
{
    QFile script(directory.filePath(QStringLiteral("mediaremote-adapter.pl")));
    return directory.mkpath(QStringLiteral("MediaRemoteAdapter.framework")) && script.open(QIODevice::WriteOnly)
        && script.write(feedAdapter) > 0;
}

QByteArray trackLine(int album)
{
    return QStringLiteral(R"({"type":"data","payload":{"bundleIdentifier":"com.tidal.desktop","title":"Song %1",)"
                          R"("artist":"%2","album":"%3","duration":215.0,"elapsedTime":0,"playing":true}})")
               .arg(album)
               .arg(CoverCatalogue::artistName, CoverCatalogue::albumName(album))
               .toUtf8()
        + '\n';
}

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

    const QByteArray cover = CoverCatalogue::photographLikeJpeg();
    LoopbackHttpServer server;
    CoverCatalogue::serve(server, cover, warmUpAlbums + albums);

    QTemporaryDir resources;
    const QString feedPath = resources.filePath(QStringLiteral("feed"));
    if (!writeResources(QDir(resources.path())) || mkfifo(feedPath.toLocal8Bit().constData(), 0600) != 0) {
        std::fprintf(stderr, "memory bench: cannot set up the adapter's stand-in\n");
        return 1;
    }
    const int feed = open(feedPath.toLocal8Bit().constData(), O_RDWR);  // never blocks, never sees EOF
    qputenv("VELLUM_BENCH_FEED", feedPath.toLocal8Bit());

    LinuxDesktop::installServices();
    int result = 0;
    {
        AppDelegate delegate({.makeStatusItem = [] { return std::make_unique<RecordingStatusItem>(); },
                                 .addGlobalMouseMonitor = [](GlobalMouseMonitor::Handler) { return nullptr; },
                                 .mouseLocation = [] { return QCursor::pos(); }},
            {.resourceDirectory = resources.path(), .catalogueUrl = server.baseUrl()});
        delegate.applicationDidFinishLaunching();
        delegate.openPanel();
        RepaintWatch repaint(delegate.panel());
        const NowPlayingStore& store = delegate.store();

        // Plays album `album` and waits until its large cover has been painted.
        const auto play = [&](int album) {
            const QByteArray line = trackLine(album);
            if (write(feed, line.constData(), std::size_t(line.size())) != line.size())
                return false;
            const QString name = CoverCatalogue::albumName(album);
            std::int64_t shown = 0;
            return runUntil(
                [&] {
                    if (shown == 0 && store.now().album == name && store.artwork() && store.artwork()->width() == 1600)
                        shown = monotonicNanoseconds();
                    return shown != 0 && repaint.firstFinishedAfter(shown) != 0;
                },
                20s);
        };

        // The first albums load the JPEG plugin, the network manager and the allocator's
        // arenas; they are not what an album costs.
        for (int i = 0; i < warmUpAlbums && result == 0; ++i)
            result = play(i) ? 0 : 1;
        const std::uint64_t before = ProcessCost::read(getpid())->residentBytes;
        for (int i = warmUpAlbums; i < warmUpAlbums + albums && result == 0; ++i)
            result = play(i) ? 0 : 1;
        const std::uint64_t after = ProcessCost::read(getpid())->residentBytes;
        delegate.closePanel();

        if (result != 0) {
            std::fprintf(stderr, "memory bench: a cover never showed\n");
        } else {
            const double growth = (double(after) - double(before)) / albums;
            const double target = double(cover.size() + allowancePerAlbum);
            std::printf("Memory: %d tracks of %d albums with 1600 px covers (%lld-byte JPEG), panel open\n", albums,
                albums, static_cast<long long>(cover.size()));
            std::printf("  resident after %d warm-up albums %.1f MB, after %d more %.1f MB\n", warmUpAlbums,
                double(before) / 1e6, albums, double(after) / 1e6);
            std::printf("  growth per album %.0f bytes; target at most %.0f (cover + 4 KB): %s\n", growth, target,
                growth <= target ? "met" : "MISSED");
            result = growth <= target ? 0 : 1;
        }
    }
    close(feed);
    Platform::reset();
    return result;
}
