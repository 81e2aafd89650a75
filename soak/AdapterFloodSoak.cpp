// The store's adapter link against an adapter that floods: 10,000 TIDAL records a second
// for 30 s (--seconds N to change), record n titled "n". Checks that every record is still
// applied on the main thread, in order, one change each; that memory stays bounded because
// the intake keeps up (the resident size is sampled every second); and that the store ends
// on the last record.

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

constexpr qint64 recordsPerSecond = 10'000;
// Growth allowed over the resident size before the flood. A backlog of queued records
// costs a few hundred bytes each, so an intake a few seconds behind would go past it.
constexpr std::size_t residentGrowthBound = std::size_t(32) << 20;

double mebibytes(std::size_t bytes)
{
    return double(bytes) / double(1 << 20);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> given = readSoakOption(app, u"An adapter printing 10,000 records a second."_s,
        {u"seconds"_s, u"How long the flood lasts (30)."_s, u"seconds"_s, 30, 1});
    if (!given)
        return 2;
    const qint64 seconds = *given;
    const qint64 total = recordsPerSecond * seconds;
    // The fixture adapter reads its pace from the environment it inherits.
    qputenv("VELLUM_FLOOD_RATE", QByteArray::number(recordsPerSecond));
    qputenv("VELLUM_FLOOD_SECONDS", QByteArray::number(seconds));

    std::printf("adapter flood soak: %lld records a second for %lld s\n", recordsPerSecond, seconds);
    SoakChecks checks;
    const std::size_t residentBefore = ProcessProbe::residentBytes();
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = QStringLiteral(VELLUM_FLOODING_ADAPTER_DIR),
        .catalogueUrl = QString()});  // no catalogue: nothing is fetched
    checks.check(store.adapter() != nullptr, u"the store made its adapter link"_s);
    if (store.adapter() == nullptr)
        return checks.exitStatus();

    // Every record applied sets `now` once, on the main thread.
    qint64 applied = 0;
    qint64 misplaced = 0;
    QString firstMisplaced;
    QElapsedTimer sinceFirst;
    qint64 lastAppliedMs = 0;
    QObject::connect(&store, &NowPlayingStore::nowChanged, &app, [&](const NowPlaying& now) {
        if (applied == 0)
            sinceFirst.start();
        ++applied;
        lastAppliedMs = sinceFirst.elapsed();
        const QString title = now.title.value_or(QString());
        if (title.toLongLong() != applied && ++misplaced == 1)
            firstMisplaced = u"record %1 arrived as the %2th"_s.arg(title).arg(applied);
    });

    // Once a second: the resident size, and how far the intake is behind the flood's pace.
    std::size_t residentMax = residentBefore;
    qint64 furthestBehind = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        residentMax = std::max(residentMax, ProcessProbe::residentBytes());
        if (applied > 0 && applied < total) {
            const qint64 due = std::min(total, sinceFirst.elapsed() * recordsPerSecond / 1000);
            furthestBehind = std::max(furthestBehind, due - applied);
        }
        const qint64 second = sinceFirst.isValid() ? sinceFirst.elapsed() / 1000 : 0;
        if (second > 0 && second % 5 == 0 && applied < total)
            report(u"%1 s: %2 applied, %3 MiB resident"_s.arg(second).arg(applied).arg(
                mebibytes(ProcessProbe::residentBytes()), 0, 'f', 1));
    });
    sampler.start(1000);

    const auto allowance = std::chrono::seconds(seconds + 60);
    const bool finished = waitUntil([&] { return applied >= total; }, allowance);
    residentMax = std::max(residentMax, ProcessProbe::residentBytes());
    sampler.stop();

    report(u"records printed: %1, applied: %2, in %3 s (%4 a second)"_s.arg(total)
               .arg(applied)
               .arg(double(lastAppliedMs) / 1000, 0, 'f', 1)
               .arg(lastAppliedMs > 0 ? applied * 1000 / lastAppliedMs : 0));
    report(u"resident: %1 MiB before, %2 MiB at most; intake at most %3 records behind the pace"_s
               .arg(mebibytes(residentBefore), 0, 'f', 1)
               .arg(mebibytes(residentMax), 0, 'f', 1)
               .arg(furthestBehind));
    report(u"final state: \"%1\" of %2"_s.arg(store.now().title.value_or(u"(none)"_s),
        store.now().bundleIdentifier.value_or(u"(none)"_s)));

    checks.check(finished && applied == total,
        u"all %1 records applied within %2 s"_s.arg(total).arg(allowance.count()));
    checks.check(misplaced == 0,
        misplaced == 0 ? u"in order, no gap, one change each"_s
                       : u"%1 out of place; first: %2"_s.arg(misplaced).arg(firstMisplaced));
    checks.check(residentMax - residentBefore < residentGrowthBound,
        u"resident size grew by less than %1 MiB"_s.arg(residentGrowthBound >> 20));
    checks.check(store.now().title == QString::number(total) && store.now().isTidal(),
        u"the store ends on the last record"_s);
    return checks.exitStatus();
}
