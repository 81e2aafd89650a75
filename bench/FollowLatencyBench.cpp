// How fast Vellum follows the player: the demo player changes track, the real adapter
// prints the new record, and the time from that line leaving the adapter to the status
// label changing, to the open panel having repainted, and to the cover the line carried
// being shown, is taken over many changes.
// The adapter runs behind vellum-line-stamper, which notes when each of its lines arrives;
// both sides read the same monotonic clock. Runs on a display and bus of its own.
// Beside each change, the floor: vellum-follow-floor, a minimal Qt window on the same display,
// shows the same title after a line of the same size on a pipe. The targets are ratios of
// Vellum's medians to the floor's, which moves with the machine as Vellum does.
//
//   vellum_follow_bench [--changes=N]   (default 500)

#include "AppDelegate.h"
#include "BenchFigures.h"
#include "BenchOptions.h"
#include "DesktopSession.h"
#include "EventLoopWait.h"
#include "FollowFloor.h"
#include "KeyablePanel.h"
#include "LinuxDesktop.h"
#include "MonotonicClock.h"
#include "MprisNames.h"
#include "Percentiles.h"
#include "PrivateBus.h"
#include "RecordingStatusItem.h"
#include "RepaintWatch.h"
#include "VirtualDisplay.h"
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

// scripts/bench --compare also builds this bench against revisions from before the panel
// painted without shared memory; those run as they were.
#if __has_include("X11PaintUpload.h")
#include "X11PaintUpload.h"
#define VELLUM_HAS_PAINT_UPLOAD_CHOICE 1
#endif

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;

const QString demoPlayerService = QStringLiteral("org.mpris.MediaPlayer2.tidaldemo");
const QString& mprisPath = MprisNames::objectPath;
const QString& mprisPlayer = MprisNames::playerInterface;

// Vellum's medians may be at most these multiples of the floor's. Measured here over 500
// changes: the label at 1.99 and the repaint at 4.31 times the floor's 0.47 ms (1.6-2.1 and
// 3.9-4.7 over runs of 100 to 500 changes), so a half again is left for a noisy machine.
constexpr double labelTargetRatio = 3.0;
constexpr double repaintTargetRatio = 6.0;

// An adapter line as vellum-line-stamper noted it.
struct StampedLine {
    std::int64_t at = 0;
    std::size_t bytes = 0;
};

// The stamps vellum-line-stamper appends: "<ns> <bytes> <title>" per adapter line.
class LineStamps {
public:
    explicit LineStamps(const QString& path)
        : m_file(path)
    {
    }

    // The first line after `since` whose title is not `previousTitle`: when the new track's
    // record left the adapter.
    std::optional<StampedLine> firstChangeAfter(std::int64_t since, const QString& previousTitle)
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return std::nullopt;
        while (!m_file.atEnd()) {
            const QList<QByteArray> fields = m_file.readLine().chopped(1).split(' ');
            if (fields.size() < 3)
                continue;
            const StampedLine stamped{.at = fields[0].toLongLong(), .bytes = fields[1].toULongLong()};
            const QString title = QString::fromUtf8(fields.mid(2).join(' '));
            if (stamped.at >= since && !title.isEmpty() && title != previousTitle)
                return stamped;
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

// Prints the row and records its median and p99 as follow.<figure>.median and .p99; with the
// floor's median, also the row's median as a multiple of it (follow.<figure>.floor_ratio).
void printRow(const char* what, const char* figure, const std::vector<double>& milliseconds,
    std::optional<double> floorMedian = std::nullopt)
{
    const double median = percentile(milliseconds, 0.5);
    const double p99 = percentile(milliseconds, 0.99);
    std::printf("  %-18s %8.2f %8.2f %8.2f", what, median, p99, percentile(milliseconds, 1.0));
    recordFigure(std::string("follow.") + figure + ".median", median, "ms");
    recordFigure(std::string("follow.") + figure + ".p99", p99, "ms");
    if (floorMedian && *floorMedian > 0) {
        std::printf(" %8.2fx", median / *floorMedian);
        recordFigure(std::string("follow.") + figure + ".floor_ratio", median / *floorMedian, "x");
    }
    std::printf("\n");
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
#ifdef VELLUM_HAS_PAINT_UPLOAD_CHOICE
    X11PaintUpload::preferRequestsOverSharedMemory();  // as the vellum program does
#endif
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

    FollowFloor floorWindow(QStringLiteral(VELLUM_FOLLOW_FLOOR));
    if (!floorWindow.start(20s)) {
        std::fprintf(stderr, "follow bench: the floor's window did not show\n");
        return 1;
    }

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
        // The panel is made at its first opening, as a first click on the item makes it.
        const std::int64_t openedAt = monotonicNanoseconds();
        delegate.openPanel();
        RepaintWatch repaint(delegate.panel());
        if (!runUntil([&] { return repaint.firstFinishedAfter(openedAt) > 0; }, 10s)) {
            std::fprintf(stderr, "follow bench: the panel never painted\n");
            return 1;
        }
        const double firstOpen = double(repaint.firstFinishedAfter(openedAt) - openedAt) / 1e6;

        std::vector<double> toLabel, toRepaint, floorToRepaint;
        int floorMisses = 0;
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
            const std::optional<StampedLine> printed =
                stamps.firstChangeAfter(asked, before.trimmed().section(QStringLiteral(" — "), 0, 0));
            if (!followed || !printed) {
                ++failures;
                continue;
            }
            toApplied.push_back(double(appliedAt - printed->at) / 1e6);
            toPaintStart.push_back(double(repaint.startOfFirstFinishedAfter(item->changedAt) - printed->at) / 1e6);
            toLabel.push_back(double(item->changedAt - printed->at) / 1e6);
            toRepaint.push_back(double(repaint.firstFinishedAfter(item->changedAt) - printed->at) / 1e6);
            toCover.push_back(double(coverAt - printed->at) / 1e6);
            // The floor right after, with Vellum at rest again, so that both meet the machine alike.
            const std::optional<double> floorMs = floorWindow.follow(appliedTitle, printed->bytes, 10s);
            if (floorMs)
                floorToRepaint.push_back(*floorMs);
            else
                ++floorMisses;
        }
        delegate.closePanel();

        const double floorMedian = percentile(floorToRepaint, 0.5);
        std::printf("Follow latency: adapter line -> Vellum, %zu track changes (%d missed), ms\n", toLabel.size(),
            failures);
        std::printf("  %-18s %8s %8s %8s %9s\n", "", "median", "p99", "max", "/ floor");
        printRow("store applied", "applied", toApplied, floorMedian);
        printRow("status label", "label", toLabel, floorMedian);
        printRow("panel paint starts", "paint_starts", toPaintStart, floorMedian);
        printRow("panel repainted", "repaint", toRepaint, floorMedian);
        printRow("cover shown", "cover", toCover, floorMedian);
        std::printf("  the floor, a minimal Qt window repainted after the same line on a pipe (%d missed):\n",
            floorMisses);
        printRow("floor repainted", "floor", floorToRepaint);
        std::printf("  first opening of the panel, made then, to its first paint: %.1f ms\n", firstOpen);
        recordFigure("follow.first_open", firstOpen, "ms");
        // Every step is beyond the adapter's 200 ms debounce, which is over once the line is printed.
        for (const auto& [what, samples, target] : {std::tuple{"status label", &toLabel, labelTargetRatio},
                 std::tuple{"panel repainted", &toRepaint, repaintTargetRatio}}) {
            const bool met = floorMedian > 0 && floorMisses == 0 && percentile(*samples, 0.5) <= target * floorMedian;
            std::printf("  target, %s: median at most %.1f times the floor's: %s\n", what, target,
                met ? "met" : "MISSED");
            failures += met ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}
