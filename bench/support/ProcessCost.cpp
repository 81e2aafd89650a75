/*
 * Sums the scheduler counters of a process's threads from /proc, adds its resident memory and
 * clock ticks, and turns two such readings into rates. The files are read one after another while
 * the process runs, so a reading is not a single snapshot.
 */
#include "ProcessCost.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// /proc/<pid>/task/<tid>/schedstat: nanoseconds on a CPU, nanoseconds waiting, times run.
bool addThread(const std::string& path, ProcessCost& cost)
{
    std::ifstream in(path);
    std::uint64_t onCpu = 0, waiting = 0, runs = 0;
    // A thread may end between the directory listing and this read; it then adds nothing and the
    // reading goes on.
    if (!(in >> onCpu >> waiting >> runs))
        return false;
    cost.cpuNanoseconds += onCpu;
    cost.wakeUps += runs;
    return true;
}

std::uint64_t residentBytesOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The number is padded and followed by "kB": stoull skips the padding and stops at the
        // unit, hence the factor 1024.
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
    // The command name may itself hold spaces and parentheses, so only the last one surely closes
    // it. Two characters further on starts field 3, which is why the count below begins at 3.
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
            addThread(tasks + "/" + entry->d_name + "/schedstat", cost);
    }
    closedir(dir);
    cost.residentBytes = residentBytesOf(pid);
    cost.clockTicks = clockTicksOf(pid);
    return cost;
}

CostRate CostRate::between(const ProcessCost& before, const ProcessCost& after, double seconds)
{
    if (seconds <= 0)
        return {};
    // Threads that ended between the readings take their counts with them; never negative.
    const auto grew = [](std::uint64_t from, std::uint64_t to) { return to > from ? double(to - from) : 0.0; };
    // For example, 30 ms of CPU time over 10 s is 30e6 / 1e6 * 60 / 10 = 180 ms per minute.
    return {
        .cpuMillisecondsPerMinute = grew(before.cpuNanoseconds, after.cpuNanoseconds) / 1e6 * 60.0 / seconds,
        .wakeUpsPerSecond = grew(before.wakeUps, after.wakeUps) / seconds,
        .clockTicksPerMinute = grew(before.clockTicks, after.clockTicks) * 60.0 / seconds,
    };
}
