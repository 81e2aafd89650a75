#include "ProcessProbe.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// Children of this process whose state letter passes `counts`.
template <typename StateFilter>
std::size_t countChildren(StateFilter counts)
{
    const pid_t self = getpid();
    std::size_t count = 0;
    DIR* dir = opendir("/proc");
    while (const dirent* entry = readdir(dir)) {
        char state = 0;
        pid_t parent = 0;
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && readStat(entry->d_name, state, parent))
            count += parent == self && counts(state);
    }
    closedir(dir);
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

}  // namespace ProcessProbe
