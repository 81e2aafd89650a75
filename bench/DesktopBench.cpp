// The vellum program as a user runs it, on a desktop of the bench's own (Xvfb, a private
// bus with a status-notifier watcher, the accessibility bus), following the demo player
// through its real adapter:
//   - start-up: from exec to the status item registered with the watcher;
//   - idle cost while a track plays: CPU time per minute, wake-ups per second and resident
//     size of the vellum process with the panel closed and open, measured in the same
//     windows for `playerctl --follow metadata` on the same player and a minimal Qt 6 tray
//     application; with the panel open also for its floor, `vellum-minimal-progress` (the
//     panel's progress bar alone in a window of its size, ticking once a second).
//
//   vellum_desktop_bench [--starts=N] [--seconds=S]   (defaults 20 starts, 60 s per window)

#include "BenchFigures.h"
#include "BenchOptions.h"
#include "DesktopSession.h"
#include "EndProcess.h"
#include "EventLoopWait.h"
#include "FakeStatusNotifierWatcher.h"
#include "MonotonicClock.h"
#include "Percentiles.h"
#include "PlayerView.h"
#include "ProcessCost.h"
#include "ProcessMemory.h"
#include "VellumProgram.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QCoreApplication>
#include <QProcess>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;

const QString demoInstance = QStringLiteral("tidaldemo");
// What vellum and its adapter may hold at rest beyond the smallest Qt tray program.
constexpr double memoryOverFloorMegabytes = 8.0;

// The open panel's CPU a minute against its floor's, measured in the same window: 0.77-0.86 here
// in three runs (1.10-1.52 before the tick repainted only what changed, without MIT-SHM, at once).
constexpr double maxOpenPanelRatio = 1.2;

// Back to the start of the demo track, so that no track ends inside a window.
void restartTrack()
{
    QProcess::execute(QStringLiteral("playerctl"),
        {QStringLiteral("--player=") + demoInstance, QStringLiteral("position"), QStringLiteral("0")});
}

bool measureStartUp(FakeStatusNotifierWatcher& watcher, int starts)
{
    std::vector<double> milliseconds;
    for (int i = 0; i < starts; ++i) {
        QProcess vellum;
        vellum.setProcessEnvironment(VellumProgram::environment());
        vellum.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qsizetype registered = watcher.registrations().size();
        const std::int64_t started = monotonicNanoseconds();
        vellum.start(QStringLiteral(VELLUM_PROGRAM), {});
        if (!runUntil([&] { return watcher.registrations().size() > registered; }, 20s)) {
            std::fprintf(stderr, "desktop bench: vellum's status item never registered\n");
            return false;
        }
        milliseconds.push_back(double(monotonicNanoseconds() - started) / 1e6);
        endProcess(vellum);
    }
    std::printf("Start-up: exec -> status item registered, %d starts, ms\n", starts);
    std::printf("  median %.1f   p90 %.1f   max %.1f\n", percentile(milliseconds, 0.5), percentile(milliseconds, 0.9),
        percentile(milliseconds, 1.0));
    recordFigure("desktop.start.median", percentile(milliseconds, 0.5), "ms");
    return true;
}

struct Measured {
    const char* name;
    const QProcess* process;
    std::optional<ProcessCost> before;
};

// Reads every process's cost over one window of `seconds`.
std::map<std::string, std::pair<CostRate, std::uint64_t>> measureWindow(std::vector<Measured>& processes, int seconds)
{
    for (Measured& measured : processes)
        measured.before = ProcessCost::read(pid_t(measured.process->processId()));
    const std::int64_t start = monotonicNanoseconds();
    runFor(std::chrono::seconds(seconds));
    const double elapsed = double(monotonicNanoseconds() - start) / 1e9;
    std::map<std::string, std::pair<CostRate, std::uint64_t>> rates;
    for (const Measured& measured : processes) {
        const std::optional<ProcessCost> after = ProcessCost::read(pid_t(measured.process->processId()));
        if (measured.before && after)
            rates[measured.name] = {CostRate::between(*measured.before, *after, elapsed), after->residentBytes};
    }
    return rates;
}

void printWindow(const char* title, const std::map<std::string, std::pair<CostRate, std::uint64_t>>& rates)
{
    std::printf("  %s\n", title);
    for (const char* name : {"vellum", "playerctl --follow", "minimal Qt tray", "minimal progress"}) {
        const auto found = rates.find(name);
        if (found == rates.end())
            continue;
        const CostRate& rate = found->second.first;
        std::printf("    %-20s %8.2f ms CPU/min %6.1f ticks/min %7.2f wake-ups/s %7.1f MB resident\n", name,
            rate.cpuMillisecondsPerMinute, rate.clockTicksPerMinute, rate.wakeUpsPerSecond,
            double(found->second.second) / 1e6);
    }
}

// Vellum at rest after start, with the adapter's processes, against the minimal tray
// beside it: resident (a page counted once) and proportional set size.
bool measureMemoryAtRest(const QProcess& vellum, const QProcess& tray)
{
    const std::optional<ProcessMemory> app = ProcessMemory::readTree(pid_t(vellum.processId()));
    const std::optional<ProcessMemory> floor = ProcessMemory::read(pid_t(tray.processId()));
    if (!app || !floor) {
        std::fprintf(stderr, "desktop bench: could not read the memory of vellum or the minimal tray\n");
        return false;
    }
    const std::size_t adapterProcesses = ProcessMemory::descendants(pid_t(vellum.processId())).size();
    std::printf("  memory at rest after start, vellum with its %zu adapter process%s, beside the minimal Qt tray\n",
        adapterProcesses, adapterProcesses == 1 ? "" : "es");
    bool met = true;
    for (const auto& [what, key, vellumBytes, floorBytes] :
        {std::tuple{"resident", "resident", app->residentBytes, floor->residentBytes},
            std::tuple{"proportional (Pss)", "pss", app->proportionalBytes, floor->proportionalBytes}}) {
        const double over = (double(vellumBytes) - double(floorBytes)) / 1e6;
        const bool within = over <= memoryOverFloorMegabytes;
        std::printf("    %-20s %7.1f MB   floor %7.1f MB   ratio %.2fx   over the floor %+.1f MB (target at most "
                    "+%.0f MB): %s\n",
            what, double(vellumBytes) / 1e6, double(floorBytes) / 1e6, double(vellumBytes) / double(floorBytes), over,
            memoryOverFloorMegabytes, within ? "met" : "MISSED");
        met = met && within;
        const std::string figure = std::string("desktop.rest.") + key;
        recordFigure(figure, double(vellumBytes) / 1e6, "MB");
        recordFigure(figure + ".floor", double(floorBytes) / 1e6, "MB");
        recordFigure(figure + ".over_floor", over, "MB");
    }
    return met;
}

// Ends the programs it was given when it goes, on every path out.
class Running {
public:
    explicit Running(std::initializer_list<QProcess*> processes)
        : m_processes(processes)
    {
    }
    ~Running()
    {
        for (QProcess* process : m_processes)
            endProcess(*process);
    }

private:
    std::vector<QProcess*> m_processes;
};

bool measureIdle(FakeStatusNotifierWatcher& watcher, int seconds)
{
    QProcess tray, playerctl, vellum, progress;
    Running running{&vellum, &playerctl, &tray, &progress};
    // The comparisons first, so that vellum's item is the watcher's latest (the one it clicks).
    const qsizetype registered = watcher.registrations().size();
    tray.setProcessEnvironment(DesktopSession::qtProgramEnvironment());
    tray.start(QStringLiteral(VELLUM_MINIMAL_TRAY), {});
    playerctl.setStandardOutputFile(QProcess::nullDevice());
    playerctl.start(QStringLiteral("playerctl"),
        {QStringLiteral("--player=") + demoInstance, QStringLiteral("--follow"), QStringLiteral("metadata")});
    if (!playerctl.waitForStarted(10000)
        || !runUntil([&] { return watcher.registrations().size() > registered; }, 20s)) {
        std::fprintf(stderr, "desktop bench: playerctl or the minimal tray did not start\n");
        return false;
    }

    vellum.setProcessEnvironment(VellumProgram::environment());
    vellum.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vellum.start(QStringLiteral(VELLUM_PROGRAM), {});
    const bool showsTrack = runUntil([&] { return watcher.registrations().size() > registered + 1; }, 20s)
        && waitUntil([&] { return watcher.itemString(QStringLiteral("XAyatanaLabel")).value_or(QString()).size() > 1; },
            20s);
    if (!showsTrack) {
        std::fprintf(stderr, "desktop bench: vellum never showed the demo track\n");
        return false;
    }
    restartTrack();
    runFor(3s);  // past start-up work (first covers, first property reads) and the seek
    const bool memoryMet = measureMemoryAtRest(vellum, tray);

    std::vector<Measured> processes{{"vellum", &vellum, {}}, {"playerctl --follow", &playerctl, {}},
        {"minimal Qt tray", &tray, {}}};
    std::printf("Idle cost while the demo track plays, %d s per window\n", seconds);
    const auto closed = measureWindow(processes, seconds);
    printWindow("panel closed", closed);

    X11Probe x11;
    watcher.activate(QPoint(640, 1));
    const QSize panelSize(PlayerView::side, PlayerView::side);
    const bool opened = waitUntil([&] { return x11.visibleWindow(vellum.processId(), panelSize).has_value(); }, 10s);
    if (!opened) {
        std::fprintf(stderr, "desktop bench: the panel did not open\n");
        return false;
    }
    // The open panel's floor, on the same display for the same window.
    progress.setProcessEnvironment(DesktopSession::qtProgramEnvironment());
    progress.start(QStringLiteral(VELLUM_MINIMAL_PROGRESS), {});
    if (!waitUntil([&] { return x11.visibleWindow(progress.processId(), panelSize).has_value(); }, 10s)) {
        std::fprintf(stderr, "desktop bench: the minimal progress window did not show\n");
        return false;
    }
    processes.push_back({"minimal progress", &progress, {}});
    restartTrack();
    runFor(2s);  // the first paint of the open panel and the seek are not idle
    const auto open = measureWindow(processes, seconds);
    printWindow("panel open", open);

    const CostRate closedRate = closed.at("vellum").first;
    const CostRate openRate = open.at("vellum").first;
    const double floorCpu =
        open.contains("minimal progress") ? open.at("minimal progress").first.cpuMillisecondsPerMinute : 0;
    const double openRatio = floorCpu > 0 ? openRate.cpuMillisecondsPerMinute / floorCpu : INFINITY;
    std::printf("  panel open: %.2f ms CPU/min, %.2f x the minimal progress window's %.2f\n",
        openRate.cpuMillisecondsPerMinute, openRatio, floorCpu);
    recordFigure("desktop.closed.cpu", closedRate.cpuMillisecondsPerMinute, "ms/min");
    recordFigure("desktop.closed.wakeups", closedRate.wakeUpsPerSecond, "/s");
    recordFigure("desktop.open.cpu", openRate.cpuMillisecondsPerMinute, "ms/min");
    recordFigure("desktop.open.wakeups", openRate.wakeUpsPerSecond, "/s");
    recordFigure("desktop.open.floor", floorCpu, "ms/min");
    recordFigure("desktop.open.floor_ratio", openRatio, "x");
    const bool closedMet = closedRate.cpuMillisecondsPerMinute < 10.0 && closedRate.wakeUpsPerSecond <= 1.05;
    const bool openMet = openRatio <= maxOpenPanelRatio;
    std::printf("  target, panel closed: < 10 ms CPU/min and at most the 1/s tick: %s\n", closedMet ? "met" : "MISSED");
    std::printf("  target, panel open: at most %.1f x the minimal progress window's CPU: %s\n", maxOpenPanelRatio,
        openMet ? "met" : "MISSED");
    return memoryMet && closedMet && openMet;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    DesktopSession session;
    if (!session.isRunning()) {
        std::fprintf(stderr, "desktop bench: Xvfb, dbus-daemon or at-spi2-core is missing\n");
        return 1;
    }
    FakeStatusNotifierWatcher watcher(session.bus());
    DemoPlayerProcess player({.instance = demoInstance, .play = true});
    if (!watcher.start() || !player.start()) {
        std::fprintf(stderr, "desktop bench: the watcher or the demo player did not start\n");
        return 1;
    }
    const bool startUp = measureStartUp(watcher, benchOption(QStringLiteral("starts"), 20));
    const bool idle = measureIdle(watcher, benchOption(QStringLiteral("seconds"), 60));
    return startUp && idle ? 0 : 1;
}
