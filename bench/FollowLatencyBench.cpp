// How fast Vellum follows the player: the demo player changes track, the real adapter
// prints the new record, and the time from that line leaving the adapter to the status
// label changing, to the open panel having repainted, and to the cover the line carried
// being shown, is taken over many changes.
// The adapter runs behind vellum-line-stamper, which notes when each of its lines arrives;
// both sides read the same monotonic clock. Runs on a display and bus of its own.
//
//   vellum_follow_bench [--changes=N]   (default 500)

#include "AppDelegate.h"
#include "BenchOptions.h"
#include "DesktopSession.h"
#include "EventLoopWait.h"
#include "KeyablePanel.h"
#include "LinuxDesktop.h"
#include "MonotonicClock.h"
#include "MprisNames.h"
#include "Percentiles.h"
#include "PrivateBus.h"
#include "RecordingStatusItem.h"
#include "RepaintWatch.h"
#include "VirtualDisplay.h"
#include "X11PaintUpload.h"
#include "XInputMouseMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QString demoPlayerService = QStringLiteral("org.mpris.MediaPlayer2.tidaldemo");
const QString& mprisPath = MprisNames::objectPath;
const QString& mprisPlayer = MprisNames::playerInterface;

// The stamps vellum-line-stamper appends: "<ns> <title>" per adapter line.
class LineStamps {
public:
    explicit LineStamps(const QString& path)
        : m_file(path)
    {
    }

    // The first line after `since` whose title is not `previousTitle`: when the new track's
    // record left the adapter.
    std::optional<std::int64_t> firstChangeAfter(std::int64_t since, const QString& previousTitle)
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return std::nullopt;
        while (!m_file.atEnd()) {
            const QByteArray line = m_file.readLine().chopped(1);
            const qsizetype space = line.indexOf(' ');
            const std::int64_t at = line.left(space).toLongLong();
            const QString title = QString::fromUtf8(line.mid(space + 1));
            if (at >= since && !title.isEmpty() && title != previousTitle)
                return at;
        }
        return std::nullopt;
    }

private:
    QFile m_file;
};

void callDemoPlayer(const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(demoPlayerService, mprisPath, interface, method);
    message.setArguments(arguments);
    QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

void printRow(const char* what, const std::vector<double>& milliseconds)
{
    std::printf("  %-18s %8.2f %8.2f %8.2f\n", what, percentile(milliseconds, 0.5), percentile(milliseconds, 0.99),
        percentile(milliseconds, 1.0));
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);  // as vellum itself does
    VirtualDisplay display;                  // before the application, which connects to DISPLAY at once
    PrivateBus bus;
    if (!display.isRunning() || !bus.isRunning()) {
        std::fprintf(stderr, "follow bench: Xvfb or dbus-daemon did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    X11PaintUpload::preferRequestsOverSharedMemory();  // as the vellum program does
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int changes = benchOption(QStringLiteral("changes"), 500);

    DemoPlayerProcess player({.instance = QStringLiteral("tidaldemo"), .play = true});
    if (!player.start()) {
        std::fprintf(stderr, "follow bench: the demo player did not start\n");
        return 1;
    }
    callDemoPlayer(MprisNames::propertiesInterface, QStringLiteral("Set"),
        {mprisPlayer, QStringLiteral("LoopStatus"), QVariant::fromValue(QDBusVariant(QStringLiteral("Playlist")))});

    QTemporaryDir work;
    const QString stampsPath = work.filePath(QStringLiteral("stamps"));
    qputenv("VELLUM_LINE_STAMPS", stampsPath.toLocal8Bit());
    LineStamps stamps(stampsPath);

    int failures = 0;
    {
        RecordingStatusItem* item = nullptr;
        AppDelegate delegate({.desktop = LinuxDesktop::services(),
                                 .makeStatusItem =
                                     [&item] {
                                         auto made = std::make_unique<RecordingStatusItem>();
                                         item = made.get();
                                         return made;
                                     },
                                 .addGlobalMouseMonitor = &XInputMouseMonitor::install,
                                 .mouseLocation = [] { return QCursor::pos(); }},
            {.adapterDirectory = QStringLiteral(VELLUM_ADAPTER_DIR),
                .perl = QStringLiteral(VELLUM_LINE_STAMPER),
                .catalogueUrl = QStringLiteral("http://127.0.0.1:9/")});
        delegate.applicationDidFinishLaunching();
        delegate.openPanel();
        RepaintWatch repaint(delegate.panel());
        std::int64_t appliedAt = 0;
        QString appliedTitle;
        QObject::connect(&delegate.store(), &NowPlayingStore::nowChanged, [&](const NowPlaying& now) {
            if (now.title.value_or(QString()) != appliedTitle) {
                appliedTitle = now.title.value_or(QString());
                appliedAt = monotonicNanoseconds();
            }
        });
        // The embedded cover, decoded at a lower weight, follows the record.
        std::int64_t coverAt = 0;
        QObject::connect(&delegate.store(), &NowPlayingStore::artworkChanged,
            [&](const std::optional<QImage>& artwork) {
                if (artwork && coverAt < appliedAt)
                    coverAt = monotonicNanoseconds();
            });
        std::vector<double> toApplied, toPaintStart, toCover;
        if (!runUntil([&] { return item->title().trimmed().size() > 1; }, 20s)) {
            std::fprintf(stderr, "follow bench: no track showed\n");
            return 1;
        }

        std::vector<double> toLabel, toRepaint;
        for (int i = 0; i < changes; ++i) {
            const QString before = item->title();
            const std::int64_t asked = monotonicNanoseconds();
            QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(demoPlayerService, mprisPath, mprisPlayer, QStringLiteral("Next")));
            const bool followed = runUntil(
                [&] {
                    return item->title() != before && item->changedAt > asked
                        && repaint.firstFinishedAfter(item->changedAt) > 0 && appliedAt > asked && coverAt > appliedAt;
                },
                10s);
            // The stamper knows titles, the label "Title — Artist": a change is any new title.
            const std::optional<std::int64_t> printed =
                stamps.firstChangeAfter(asked, before.trimmed().section(QStringLiteral(" — "), 0, 0));
            if (!followed || !printed) {
                ++failures;
                continue;
            }
            toApplied.push_back(double(appliedAt - *printed) / 1e6);
            toPaintStart.push_back(double(repaint.startOfFirstFinishedAfter(item->changedAt) - *printed) / 1e6);
            toLabel.push_back(double(item->changedAt - *printed) / 1e6);
            toRepaint.push_back(double(repaint.firstFinishedAfter(item->changedAt) - *printed) / 1e6);
            toCover.push_back(double(coverAt - *printed) / 1e6);
        }
        delegate.closePanel();

        std::printf("Follow latency: adapter line -> Vellum, %zu track changes (%d missed), ms\n", toLabel.size(),
            failures);
        std::printf("  %-18s %8s %8s %8s\n", "", "median", "p99", "max");
        printRow("store applied", toApplied);
        printRow("status label", toLabel);
        printRow("panel paint starts", toPaintStart);
        printRow("panel repainted", toRepaint);
        printRow("cover shown", toCover);
        // Every step is beyond the adapter's 200 ms debounce, which is over once the line is printed.
        for (const auto& [what, samples] :
            {std::pair{"status label", &toLabel}, std::pair{"panel repainted", &toRepaint}}) {
            const bool met = percentile(*samples, 0.5) < 5.0;
            std::printf("  target, %s: median under 5 ms beyond the adapter's debounce: %s\n", what,
                met ? "met" : "MISSED");
            failures += met ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}
