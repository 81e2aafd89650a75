#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// The figures a bench prints, kept in a form scripts can read: each call appends one line
// "name value unit" to the file VELLUM_BENCH_FIGURES names, and nothing is written without
// it (scripts/bench --compare sets it to set two revisions' figures side by side). A name is
// one word, its parts joined by dots ("follow.repaint.median"); so is a unit ("ms", "MB",
// "x" for a ratio).
inline void recordFigure(std::string_view name, double value, std::string_view unit)
{
    const char* path = std::getenv("VELLUM_BENCH_FIGURES");
    if (path == nullptr || *path == '\0')
        return;
    if (FILE* figures = std::fopen(path, "a")) {
        std::fprintf(figures, "%.*s %.6g %.*s\n", int(name.size()), name.data(), value, int(unit.size()), unit.data());
        std::fclose(figures);
    }
}
