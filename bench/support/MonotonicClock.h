#pragma once

#include <ctime>
#include <cstdint>

// Nanoseconds on the system's monotonic clock, comparable between processes.
inline std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
