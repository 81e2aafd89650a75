/*
 * Sums a process's memory from its smaps_rollup fields, alone or with its descendants. The tree is
 * found through the children files of each process's threads, then read one process at a time. The
 * processes keep running meanwhile, so a total is not one instant's picture.
 */
#include "ProcessMemory.h"

#include <dirent.h>

#include <fstream>
#include <string>

namespace {

// "Name:   1234 kB" lines; the value in bytes, 0 when the field is missing.
std::uint64_t kilobytesField(const std::string& line, const char* name)
{
    const std::string prefix = std::string(name) + ':';
    // Matching at the line's start with the colon keeps "Pss" from also taking "Pss_Anon:" or
    // "SwapPss:".
    if (line.rfind(prefix, 0) != 0)
        return 0;
    return std::stoull(line.substr(prefix.size())) * 1024;
}

// /proc/<pid>/task/<tid>/children of every thread: the process's direct children.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return children;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/children");
        for (pid_t child = 0; in >> child;)
            children.push_back(child);
    }
    closedir(dir);
    return children;
}

}  // namespace

std::optional<ProcessMemory> ProcessMemory::read(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in)
        return std::nullopt;
    ProcessMemory memory;
    for (std::string line; std::getline(in, line);) {
        memory.residentBytes += kilobytesField(line, "Rss");
        memory.proportionalBytes += kilobytesField(line, "Pss");
        memory.privateBytes += kilobytesField(line, "Private_Clean") + kilobytesField(line, "Private_Dirty");
    }
    return memory;
}

std::optional<ProcessMemory> ProcessMemory::readTree(pid_t pid)
{
    std::optional<ProcessMemory> tree = read(pid);
    if (!tree)
        return std::nullopt;
    for (const pid_t descendant : descendants(pid)) {
        // A descendant that ended since it was listed can't be read and is left out; only the top
        // process's failure fails the whole reading.
        if (const std::optional<ProcessMemory> memory = read(descendant)) {
            // With 50 MB resident in the top process and 4 MB private in a child, the tree's
            // resident size is 54 MB.
            tree->residentBytes += memory->privateBytes;
            tree->proportionalBytes += memory->proportionalBytes;
            tree->privateBytes += memory->privateBytes;
        }
    }
    return tree;
}

std::vector<pid_t> ProcessMemory::descendants(pid_t pid)
{
    std::vector<pid_t> found = childrenOf(pid);
    // The list grows while it is walked, so newly found processes are searched in turn, level by
    // level; an index stays valid when push_back reallocates, where an iterator would not.
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const pid_t grandchild : childrenOf(found[i]))
            found.push_back(grandchild);
    }
    return found;
}
