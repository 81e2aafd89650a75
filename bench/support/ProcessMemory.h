#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

// What a process holds in memory, from /proc/<pid>/smaps_rollup: its resident size, its
// proportional share (Pss: each page divided by the number of processes mapping it) and
// the pages no other process maps (Private_Clean + Private_Dirty).
struct ProcessMemory {
    std::uint64_t residentBytes = 0;
    std::uint64_t proportionalBytes = 0;
    std::uint64_t privateBytes = 0;

    static std::optional<ProcessMemory> read(pid_t pid);

    // A process with all its descendants (an adapter and the helpers it runs), counted so
    // that a page is counted once: the top process's resident pages, and of each descendant
    // only the pages no other process maps (its library pages are the same as the top
    // process's). Proportional shares add up exactly.
    static std::optional<ProcessMemory> readTree(pid_t pid);

    // The process's descendants, children first.
    static std::vector<pid_t> descendants(pid_t pid);
};
