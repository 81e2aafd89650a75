// vellum-line-stamper: stands in for perl in front of the adapter and notes when each line
// it prints arrives. Runs `perl <arguments>` with its standard output on a pipe, passes
// every byte on unchanged, and for each complete line appends "<monotonic ns> <bytes> <title>"
// to the file named by VELLUM_LINE_STAMPS (the line's length with its line feed, and its
// "title" string, empty when it has none). Ends with the adapter; the adapter ends with it.

#include "AdapterLineTitle.h"
#include "MonotonicClock.h"
#include "PipeWrite.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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
    char buffer[linePieceBytes];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        const std::int64_t arrived = monotonicNanoseconds();
        pending.append(buffer, std::size_t(got));
        std::size_t end = 0;
        for (std::size_t newline; (newline = pending.find('\n', end)) != std::string::npos; end = newline + 1) {
            if (stamps != nullptr)
                std::fprintf(stamps, "%lld %zu %s\n", static_cast<long long>(arrived), newline + 1 - end,
                    adapterLineTitle(std::string_view(pending).substr(end, newline - end)).c_str());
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
