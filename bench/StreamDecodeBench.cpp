// Cutting, parsing and decoding adapter lines, beside a floor measured in the same run:
// finding the line feed with memchr plus one copy of the artwork bytes (the least any
// reader must do). The ratio to the floor is printed as a counter.

#include "NowPlaying.h"
#include "StreamDecoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Fills the string from a small generator with a fixed seed, so every run measures the same text.
// `bytes` counts base64 characters, not decoded bytes: 1,048,576 characters decode to 786,432
// bytes, and a count divisible by 4 needs no padding.
std::string base64Artwork(std::size_t bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out(bytes, 'A');
    std::uint32_t state = 12345;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        // Takes bits 24 to 29, because the low bits of such a generator repeat after short
        // periods; the mask keeps the index within the 64 characters.
        c = alphabet[(state >> 24) & 63];
    }
    return out;
}

std::string line(std::size_t artworkBytes)
{
    std::string payload = R"({"type":"data","payload":{"bundleIdentifier":"com.tidal.desktop","title":"A Song",)"
                          R"("artist":"A Band","album":"An Album","duration":215.3,"elapsedTime":12.5,)"
                          R"("playbackRate":1,"playing":true,"timestamp":"2024-03-01T10:00:00Z",)"
                          R"("contentItemIdentifier":"12345678")";
    // With 0 the key is left out altogether rather than written with an empty value.
    if (artworkBytes > 0)
        payload += R"(,"artworkData":")" + base64Artwork(artworkBytes) + "\"";
    return payload + "}}\n";
}

void decodeLine(benchmark::State& state, const std::string& text)
{
    // One decoder serves all iterations, so its construction stays outside the timed loop.
    StreamDecoder decoder;
    std::size_t decoded = 0;
    for (auto _ : state) {
        const std::span<char> room = decoder.reserve(text.size());
        std::memcpy(room.data(), text.data(), text.size());  // what the read from the pipe costs
        decoder.commit(text.size(), [&](const Payload& payload) {
            const NowPlaying record = NowPlaying::from(payload);
            const auto artwork = artworkData(payload);
            benchmark::DoNotOptimize(record);
            // The sum is handed to DoNotOptimize after the loop, so the artwork decoding counts as
            // used and cannot be dropped.
            decoded += artwork ? artwork->size() : 0;
        });
    }
    benchmark::DoNotOptimize(decoded);
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// Both strings outlive the loop, so later passes reuse their memory. The first memcpy mirrors the
// one in decodeLine, which puts the cost of the read on both sides of the ratio.
void floorLine(benchmark::State& state, const std::string& text)
{
    std::string buffer(text.size(), '\0');
    std::string artwork;
    for (auto _ : state) {
        std::memcpy(buffer.data(), text.data(), text.size());
        const void* feed = std::memchr(buffer.data(), '\n', buffer.size());
        benchmark::DoNotOptimize(feed);
        // The line must be longer than 100 bytes, or the unsigned subtraction would wrap; even the
        // small line is. The text is copied as base64, not decoded.
        artwork.assign(buffer.data() + 100, buffer.size() - 100);  // one copy of the artwork
        benchmark::DoNotOptimize(artwork.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

const std::string largeLine = line(1 << 20);
const std::string smallLine = line(0);

// RatioReporter looks these functions up by name: the part after BM_Decode_ and BM_Floor_ must
// match between the pair and appear in the size list in Finalize.
void BM_Decode_1MiB(benchmark::State& s) { decodeLine(s, largeLine); }
void BM_Floor_1MiB(benchmark::State& s) { floorLine(s, largeLine); }
void BM_Decode_Small(benchmark::State& s) { decodeLine(s, smallLine); }
void BM_Floor_Small(benchmark::State& s) { floorLine(s, smallLine); }

BENCHMARK(BM_Floor_1MiB);
BENCHMARK(BM_Decode_1MiB);
BENCHMARK(BM_Floor_Small);
BENCHMARK(BM_Decode_Small);

// Prints each decode's ratio to its floor once all benchmarks have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one time per function. With repetitions the median arrives after the single runs and
    // replaces them; without the filter, a mean or a standard deviation would overwrite it too.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A single run, or the median of repetitions.
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* size : {"1MiB", "Small"}) {
            const double decode = m_times[std::string("BM_Decode_") + size];
            const double floor = m_times[std::string("BM_Floor_") + size];
            // A floor that a benchmark filter left out reads as 0 from the map, and its size is
            // skipped instead of dividing by zero. A decode of 300 ns over a floor of 100 ns
            // prints 3.00x.
            if (floor > 0)
                std::printf("%-6s line: decode %.1f ns, floor %.1f ns, ratio %.2fx\n", size, decode, floor,
                            decode / floor);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    std::printf("large line %zu bytes, small line %zu bytes\n", largeLine.size(), smallLine.size());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
