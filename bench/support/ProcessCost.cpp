/*
 * Reads a process's running cost from /proc and its CPU-time clock, then turns two such readings
 * into rates. A reading walks the task directory for run counts, then takes CPU time, resident
 * memory and clock ticks. It yields nothing when the task directory or the CPU clock can't be
 * read, while an unreadable schedstat just leaves that thread out. Rates need the earlier reading
 * first, since a figure that shrank counts as no growth.
 */
#include "ProcessCost.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// /proc/<pid>/task/<tid>/schedstat: nanoseconds on a CPU, nanoseconds waiting, times run.
void addThread(const std::string& path, pid_t thread, ProcessCost& cost)
{
    std::ifstream in(path);
    std::uint64_t onCpu = 0, waiting = 0, runs = 0;
    if (in >> onCpu >> waiting >> runs)
        cost.runsByThread[thread] = runs;
}

std::optional<std::uint64_t> cpuNanosecondsOf(pid_t pid)
{
    clockid_t clock;
    timespec time;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return std::nullopt;
    return std::uint64_t(time.tv_sec) * 1'000'000'000u + std::uint64_t(time.tv_nsec);
}

std::uint64_t residentBytesOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// utime and stime, the 14th and 15th fields of /proc/<pid>/stat (after "pid (comm)").
std::uint64_t clockTicksOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
    // the last ')'. Skipping it and the space after it puts field 3, the state, first, which is
    // why the loop starts at 3.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    std::uint64_t user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return user + system;
}

}  // namespace

std::optional<ProcessCost> ProcessCost::read(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return std::nullopt;
    ProcessCost cost;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            addThread(tasks + "/" + entry->d_name + "/schedstat", pid_t(std::stol(entry->d_name)), cost);
    }
    closedir(dir);
    const std::optional<std::uint64_t> cpu = cpuNanosecondsOf(pid);
    if (!cpu)
        return std::nullopt;
    cost.cpuNanoseconds = *cpu;
    cost.residentBytes = residentBytesOf(pid);
    cost.clockTicks = clockTicksOf(pid);
    return cost;
}

CostRate CostRate::between(const ProcessCost& before, const ProcessCost& after, double seconds)
{
    if (seconds <= 0)
        return {};
    // The counters are unsigned, so a smaller later value would wrap to a huge difference; it
    // gives 0 instead.
    const auto grew = [](std::uint64_t from, std::uint64_t to) { return to > from ? double(to - from) : 0.0; };
    double runs = 0;
    for (const auto& [thread, count] : after.runsByThread) {
        // A thread absent from the first reading counts from 0, so all its runs fall in the
        // interval.
        const auto earlier = before.runsByThread.find(thread);
        runs += grew(earlier == before.runsByThread.end() ? 0 : earlier->second, count);
    }
    // For example, 3,000,000 ns more CPU time over 30 s is 3 ms, or 6 ms per minute.
    return {
        .cpuMillisecondsPerMinute = grew(before.cpuNanoseconds, after.cpuNanoseconds) / 1e6 * 60.0 / seconds,
        .wakeUpsPerSecond = runs / seconds,
        .clockTicksPerMinute = grew(before.clockTicks, after.clockTicks) * 60.0 / seconds,
    };
}
