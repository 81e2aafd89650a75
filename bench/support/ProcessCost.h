#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>

// What a running process has cost so far: CPU time from its CPU-time clock, ended
// threads included; the number of times each live thread was put on a CPU (each wake-up
// of a sleeping thread counts one), read from /proc; the kernel's coarser user + system
// clock ticks (1/100 s each); and its resident memory now.
struct ProcessCost {
    std::uint64_t cpuNanoseconds = 0;
    std::uint64_t clockTicks = 0;
    std::map<pid_t, std::uint64_t> runsByThread;
    std::uint64_t residentBytes = 0;

    static std::optional<ProcessCost> read(pid_t pid);
};

// The cost between two readings of one process, per minute and per second of wall time.
// Wake-ups are counted per thread, so a thread that ends in between takes only its own
// runs since the first reading with it, not those of its whole life.
struct CostRate {
    double cpuMillisecondsPerMinute = 0;
    double wakeUpsPerSecond = 0;
    double clockTicksPerMinute = 0;

    static CostRate between(const ProcessCost& before, const ProcessCost& after, double seconds);
};
