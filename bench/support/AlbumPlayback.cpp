/*
 * Runs the application in-process against a fake adapter and a loopback cover catalogue, one album
 * at a time. The constructor sets up the catalogue, then a directory holding a small Perl script
 * and the FIFO it reads, and only then launches the delegate and opens its panel. Each play()
 * writes one record into the FIFO; the script prints it, and the store's state and the panel's
 * repaints are polled until both show the album. A failed set-up leaves the delegate null, so
 * error() has to be checked before delegate() or shownCoverWidth() is used.
 */
#include "AlbumPlayback.h"

#include "AppDelegate.h"
#include "ArtworkDecoding.h"
#include "CoverCatalogue.h"
#include "EventLoopWait.h"
#include "KeyablePanel.h"
#include "LinuxDesktop.h"
#include "LoopbackHttpServer.h"
#include "MonotonicClock.h"
#include "RecordingStatusItem.h"
#include "Records.h"
#include "RepaintWatch.h"

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The adapter's stand-in: prints every line written into the feed.
constexpr const char* feedAdapter = R"(use strict;
open(my $feed, '<', $ENV{VELLUM_BENCH_FEED}) or exit 1;
$| = 1;
print while <$feed>;
)";

QByteArray trackLine(int album)
{
    // The number goes in first, then both names in one pass, so a "%1" inside a name would stay as
    // it is. Album 3 gives the title "Song 3".
    const QString payload = QStringLiteral(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song %1",)"
                                           R"("artist":"%2","album":"%3","duration":215.0,"elapsedTime":0,)"
                                           R"("playing":true})")
                                .arg(album)
                                .arg(CoverCatalogue::artistName, CoverCatalogue::albumName(album));
    return streamDataLine(payload.toUtf8());
}

}  // namespace

// The stand-in's directory (the script where the store looks for the adapter) and the
// FIFO it reads.
struct AlbumPlayback::Feed {
    QTemporaryDir adapterDirectory;
    int fifo = -1;

    bool open()
    {
        const QDir directory(adapterDirectory.path());
        QFile script(directory.filePath(QStringLiteral("mediaremote-adapter.pl")));
        const QString path = adapterDirectory.filePath(QStringLiteral("feed"));
        // The order matters: the script is written only once it is open. Its text may stay in
        // QFile's buffer until `script` is destroyed on return, so the adapter must start after
        // open() has returned.
        if (!adapterDirectory.isValid() || !directory.mkpath(QStringLiteral("MediaRemoteAdapter.framework"))
            || !script.open(QIODevice::WriteOnly) || script.write(feedAdapter) <= 0
            || mkfifo(path.toLocal8Bit().constData(), 0600) != 0)
            return false;
        fifo = ::open(path.toLocal8Bit().constData(), O_RDWR);  // never blocks, never sees EOF
        // The script takes the path from its environment, so this has to be set before the adapter
        // is launched.
        qputenv("VELLUM_BENCH_FEED", path.toLocal8Bit());
        return fifo >= 0;
    }

    bool write(const QByteArray& line) const
    {
        // One write with no retry: a partial write counts as failure.
        return ::write(fifo, line.constData(), std::size_t(line.size())) == line.size();
    }

    ~Feed()
    {
        if (fifo >= 0)
            close(fifo);
    }
};

AlbumPlayback::AlbumPlayback(int albums)
    : m_cover(CoverCatalogue::photographLikeJpeg())
    , m_catalogue(std::make_unique<LoopbackHttpServer>())
    , m_feed(std::make_unique<Feed>())
{
    CoverCatalogue::serve(*m_catalogue, m_cover, albums);
    if (!m_feed->open()) {
        m_error = QStringLiteral("cannot set up the adapter's stand-in");
        return;
    }
    m_delegate =
        std::make_unique<AppDelegate>(AppDelegate::Services{.desktop = LinuxDesktop::services(),
                                          .makeStatusItem = [] { return std::make_unique<RecordingStatusItem>(); },
                                          .addGlobalMouseMonitor = [](GlobalMouseMonitor::Handler) { return nullptr; },
                                          .mouseLocation = [] { return QCursor::pos(); }},
            // Albums follow each other as fast as their covers show: the catalogue of its own has no pace to keep.
            NowPlayingStore::Options{.adapterDirectory = m_feed->adapterDirectory.path(),
                .catalogueUrl = m_catalogue->baseUrl(),
                .searchPace = TokenBucket::unlimited});
    m_delegate->applicationDidFinishLaunching();
    m_delegate->openPanel();
    // Made after openPanel(), since the panel is created at its first opening.
    m_repaint = std::make_unique<RepaintWatch>(m_delegate->panel());
}

AlbumPlayback::~AlbumPlayback()
{
    if (m_delegate) {
        m_delegate->closePanel();
        // The watch refers to the delegate's panel, so it goes before the delegate does.
        m_repaint.reset();
        m_delegate.reset();
    }
}

int AlbumPlayback::shownCoverWidth() const
{
    QByteArray bytes = m_cover;  // QBuffer wants a non-const array; this one is not copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();  // from the header: nothing is decoded
    return artworkDisplaySize(size, m_delegate->store().artworkProvider().displayEdge()).width();
}

bool AlbumPlayback::play(int album, std::chrono::milliseconds timeout)
{
    if (!m_delegate || !m_feed->write(trackLine(album)))
        return false;
    const NowPlayingStore& store = m_delegate->store();
    const QString name = CoverCatalogue::albumName(album);
    const int width = shownCoverWidth();
    // Zero until the cover is first seen in the store; the time is then kept, so later polls wait
    // only for the repaint.
    std::int64_t shown = 0;
    return runUntil(
        [&] {
            // Every album serves the same cover, so the width alone can't tell them apart; the
            // album name must match too.
            if (shown == 0 && store.now().album == name && store.artwork() && store.artwork()->width() == width)
                shown = monotonicNanoseconds();
            return shown != 0 && m_repaint->firstFinishedAfter(shown) != 0;
        },
        timeout);
}
