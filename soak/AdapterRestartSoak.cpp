// The store's adapter link against an adapter that exits as soon as it starts, as a broken
// install would: the link restarts it two seconds after every end, for as long as Vellum
// runs. Watches that many restarts (--restarts N, 200 unless given, about 2 s each) and
// checks each came two seconds after the end before it, and that the process holds as
// many descriptors and children after them all as after the first few.

#include "NowPlayingStore.h"
#include "ProcessProbe.h"
#include "SoakChecks.h"
#include "SoakOption.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace {

using namespace Qt::StringLiterals;

// What the process holds, read halfway between an adapter's end and its restart: the
// ended adapter is reaped and its pipes are closed, and the next has not started.
struct Holdings {
    std::size_t descriptors;
    std::size_t children;
    std::size_t zombies;
};

Holdings holdings()
{
    return {ProcessProbe::openDescriptorCount(), ProcessProbe::childCount(), ProcessProbe::zombieChildCount()};
}

// Runs after which everything the link keeps for good (its thread, timer, pipes) exists.
constexpr int warmUpRuns = 3;
// The restart timer is a coarse one: Qt lets it fire up to 5 % early or late. Both ends
// are timed where their signals reach the main thread, which may shift each a little.
constexpr qint64 earliestRestartMs = AdapterClient::restartDelayMs * 95 / 100 - 50;
constexpr qint64 latestRestartMs = AdapterClient::restartDelayMs + 500;

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> given = readSoakOption(app, u"Restarts of an adapter that exits at once."_s,
        {u"restarts"_s, u"How many restarts to watch (200)."_s, u"count"_s, 200, warmUpRuns});
    if (!given)
        return 2;
    const int restarts = *given;

    std::printf("adapter restart soak: %d restarts of an adapter that exits at once\n", restarts);
    SoakChecks checks;
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = QStringLiteral(VELLUM_EXITING_ADAPTER_DIR),
        .catalogueUrl = QString()});  // no catalogue: nothing is fetched
    AdapterClient* adapter = store.adapter();
    checks.check(adapter != nullptr, u"the store made its adapter link"_s);
    if (adapter == nullptr)
        return checks.exitStatus();

    QElapsedTimer clock;
    clock.start();
    qint64 lastEndMs = -1;
    std::vector<qint64> restartDelaysMs;  // from each end to the next start
    std::vector<Holdings> afterRun;       // one for each run, counted from its end
    QObject::connect(adapter, &AdapterClient::streamStarted, &app, [&] {
        if (lastEndMs >= 0)
            restartDelaysMs.push_back(clock.elapsed() - lastEndMs);
        if (!restartDelaysMs.empty() && restartDelaysMs.size() % 25 == 0)
            report(u"%1 restarts, %2 s"_s.arg(restartDelaysMs.size()).arg(clock.elapsed() / 1000));
    });
    QObject::connect(adapter, &AdapterClient::streamEnded, &app, [&] {
        lastEndMs = clock.elapsed();
        QTimer::singleShot(AdapterClient::restartDelayMs / 2, &app, [&] { afterRun.push_back(holdings()); });
    });

    // The last run is the one the last restart started.
    const std::size_t runs = std::size_t(restarts) + 1;
    const auto allowance = std::chrono::milliseconds(qint64(runs) * (latestRestartMs + 1000) + 30'000);
    const bool finished = waitUntil([&] { return afterRun.size() >= runs; }, allowance);
    checks.check(finished, u"%1 restarts seen within %2 s"_s.arg(restarts).arg(allowance.count() / 1000));
    if (!finished || restartDelaysMs.size() < std::size_t(restarts))
        return checks.exitStatus();
    restartDelaysMs.resize(std::size_t(restarts));

    const auto [shortest, longest] = std::minmax_element(restartDelaysMs.begin(), restartDelaysMs.end());
    report(u"restart delay: min %1 ms, median %2 ms, max %3 ms"_s.arg(*shortest)
               .arg(median(restartDelaysMs))
               .arg(*longest));
    checks.check(*shortest >= earliestRestartMs && *longest <= latestRestartMs,
        u"every restart came %1-%2 ms after the end before it"_s.arg(earliestRestartMs).arg(latestRestartMs));

    const Holdings& early = afterRun[warmUpRuns - 1];
    const Holdings& late = afterRun[runs - 1];
    report(u"after run %1: %2 descriptors, %3 children, %4 zombies"_s.arg(warmUpRuns)
               .arg(early.descriptors)
               .arg(early.children)
               .arg(early.zombies));
    report(u"after run %1: %2 descriptors, %3 children, %4 zombies"_s.arg(runs)
               .arg(late.descriptors)
               .arg(late.children)
               .arg(late.zombies));
    checks.check(late.descriptors == early.descriptors, u"no descriptor leaked"_s);
    checks.check(late.children == early.children && late.zombies == 0, u"no child left behind, none unreaped"_s);
    return checks.exitStatus();
}
