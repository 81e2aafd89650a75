#include "ProcessProbe.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The state letter and the parent id from /proc/<pid>/stat ("pid (comm) S ppid ...").
bool readStat(const std::string& pid, char& state, pid_t& parent)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    return bool(rest >> state >> parent);
}

std::size_t statusKilobytes(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return 0;
}

// Children of `of` whose state letter passes `counts`, handed to `found`.
template <typename StateFilter, typename Found>
void forEachChild(pid_t of, StateFilter counts, Found found)
{
    DIR* dir = opendir("/proc");
    while (const dirent* entry = readdir(dir)) {
        char state = 0;
        pid_t parent = 0;
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && readStat(entry->d_name, state, parent) && parent == of
            && counts(state))
            found(pid_t(std::atoi(entry->d_name)));
    }
    closedir(dir);
}

// Children of this process whose state letter passes `counts`.
template <typename StateFilter>
std::size_t countChildren(StateFilter counts)
{
    std::size_t count = 0;
    forEachChild(getpid(), counts, [&](pid_t) { ++count; });
    return count;
}

}  // namespace

namespace ProcessProbe {

std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count - 1;  // the listing's own descriptor
}

std::size_t zombieChildCount()
{
    return countChildren([](char state) { return state == 'Z'; });
}

std::size_t childCount()
{
    return countChildren([](char) { return true; });
}

std::size_t residentBytes()
{
    return statusKilobytes("VmRSS") * 1024;
}

std::size_t peakResidentBytes()
{
    return statusKilobytes("VmHWM") * 1024;
}

bool resetPeakResident()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";  // clears the peak resident size (VmHWM)
    out.close();
    return bool(out);
}

bool isAlive(pid_t pid)
{
    char state = 0;
    pid_t parent = 0;
    return readStat(std::to_string(pid), state, parent) && state != 'Z' && state != 'X';
}

std::vector<pid_t> children(pid_t parent)
{
    std::vector<pid_t> found;
    forEachChild(
        parent, [](char state) { return state != 'Z'; }, [&](pid_t child) { found.push_back(child); });
    return found;
}

std::optional<double> cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // After the name: state, then 10 fields up to utime and stime (fields 14 and 15).
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    for (int i = 0; i < 11; ++i)
        rest >> field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(rest >> user >> system))
        return std::nullopt;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

bool mapsFile(const std::string& path)
{
    std::ifstream in("/proc/self/maps");
    std::string line;
    // Each line ends in the path of the file mapped there, if any.
    while (std::getline(in, line)) {
        if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0
            && line[line.size() - path.size() - 1] == ' ')
            return true;
    }
    return false;
}

}  // namespace ProcessProbe
