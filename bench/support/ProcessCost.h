#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

// What a running process has cost so far, read from /proc: CPU time and the number of
// times any of its threads was put on a CPU (each wake-up of a sleeping thread counts
// one), summed over its live threads; the kernel's coarser user + system clock ticks
// (1/100 s each, ended threads included); and its resident memory now.
struct ProcessCost {
    std::uint64_t cpuNanoseconds = 0;
    std::uint64_t clockTicks = 0;
    std::uint64_t wakeUps = 0;
    std::uint64_t residentBytes = 0;

    static std::optional<ProcessCost> read(pid_t pid);
};

// The cost between two readings of one process, per minute and per second of wall time.
struct CostRate {
    double cpuMillisecondsPerMinute = 0;
    double wakeUpsPerSecond = 0;
    double clockTicksPerMinute = 0;

    static CostRate between(const ProcessCost& before, const ProcessCost& after, double seconds);
};
