// TIDAL's identity table from the longest list a settings file holds: 16,378 short ids in
// its 64 KiB, built as Vellum and every adapter stream build it at start.

#include "TidalIdentity.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int listLength = 16'378;

QStringList longList()
{
    QStringList ids;
    for (int i = 0; i < listLength; ++i)
        ids << QString::number(i, 36);
    return ids;
}

void fromTheList(benchmark::State& state)
{
    const QStringList ids = longList();
    for (auto _ : state)
        benchmark::DoNotOptimize(TidalIdentities(ids));
}
BENCHMARK(fromTheList)->Unit(benchmark::kMillisecond);

void fromTheSettingsFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellum.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        state.SkipWithError("cannot write the settings file");
    file.write("[tidal]\nidentities=" + longList().join(u',').toUtf8() + "\n");
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(TidalIdentities::fromConfig(path));
}
BENCHMARK(fromTheSettingsFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
