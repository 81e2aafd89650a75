#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Facts about this test process and its children, read from /proc.
namespace ProcessProbe {

std::size_t openDescriptorCount();
// Children of this process that have ended but were never reaped.
std::size_t zombieChildCount();
// Children of this process, running or not yet reaped.
std::size_t childCount();
std::size_t residentBytes();
std::size_t peakResidentBytes();
// Starts the peak over from the present resident size; false where the kernel cannot.
bool resetPeakResident();
// Whether a process with this id exists and has not ended (zombies count as ended).
bool isAlive(pid_t pid);
// The live children of any process.
std::vector<pid_t> children(pid_t parent);
// The processor time a process has used so far, user and system together.
std::optional<double> cpuSeconds(pid_t pid);
// Whether this process maps the file at `path` (a library it loaded, say).
bool mapsFile(const std::string& path);

}  // namespace ProcessProbe
