#include "ProcessCost.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// /proc/<pid>/task/<tid>/schedstat: nanoseconds on a CPU, nanoseconds waiting, times run.
bool addThread(const std::string& path, ProcessCost& cost)
{
    std::ifstream in(path);
    std::uint64_t onCpu = 0, waiting = 0, runs = 0;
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
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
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
    return cost;
}

CostRate CostRate::between(const ProcessCost& before, const ProcessCost& after, double seconds)
{
    if (seconds <= 0)
        return {};
    // Threads that ended between the readings take their counts with them; never negative.
    const auto grew = [](std::uint64_t from, std::uint64_t to) { return to > from ? double(to - from) : 0.0; };
    return {
        .cpuMillisecondsPerMinute = grew(before.cpuNanoseconds, after.cpuNanoseconds) / 1e6 * 60.0 / seconds,
        .wakeUpsPerSecond = grew(before.wakeUps, after.wakeUps) / seconds,
    };
}
