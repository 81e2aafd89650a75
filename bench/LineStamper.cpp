// vellum-line-stamper: stands in for perl in front of the adapter and notes when each line
// it prints arrives. Runs `perl <arguments>` with its standard output on a pipe, passes
// every byte on unchanged, and for each complete line appends "<monotonic ns> <title>" to
// the file named by VELLUM_LINE_STAMPS (the title is the line's "title" string, empty when
// it has none). Ends with the adapter; the adapter ends with it.

#include "MonotonicClock.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string titleOf(std::string_view line)
{
    constexpr std::string_view key = R"("title":")";
    const std::size_t start = line.find(key);
    if (start == std::string_view::npos)
        return {};
    std::string title;
    for (std::size_t i = start + key.size(); i < line.size() && line[i] != '"'; ++i)
        title += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
    return title;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* stampsPath = std::getenv("VELLUM_LINE_STAMPS");
    FILE* stamps = stampsPath != nullptr ? std::fopen(stampsPath, "a") : nullptr;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 127;

    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> arguments{const_cast<char*>("perl")};
        arguments.insert(arguments.end(), argv + 1, argv + argc);
        arguments.push_back(nullptr);
        execvp("perl", arguments.data());
        _exit(127);
    }
    close(pipeFds[1]);

    std::string pending;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        const std::int64_t arrived = monotonicNanoseconds();
        pending.append(buffer, std::size_t(got));
        std::size_t end = 0;
        for (std::size_t newline; (newline = pending.find('\n', end)) != std::string::npos; end = newline + 1) {
            if (stamps != nullptr)
                std::fprintf(stamps, "%lld %s\n", static_cast<long long>(arrived),
                    titleOf(std::string_view(pending).substr(end, newline - end)).c_str());
        }
        if (stamps != nullptr)
            std::fflush(stamps);  // before the line goes on, so a reader that saw the line finds its stamp
        if (!writeAll(STDOUT_FILENO, buffer, std::size_t(got)))
            break;
        pending.erase(0, end);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
