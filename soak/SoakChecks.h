#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// A soak's verdicts: each check is printed as it is made, and any failure makes the exit
// status non-zero.
class SoakChecks {
public:
    void check(bool passed, const QString& what)
    {
        std::printf("  %-6s %s\n", passed ? "ok" : "FAILED", qUtf8Printable(what));
        std::fflush(stdout);
        m_failed = m_failed || !passed;
    }

    int exitStatus() const { return m_failed ? 1 : 0; }

private:
    bool m_failed = false;
};

// Prints a figure the soak measured, between its checks.
inline void report(const QString& figure)
{
    std::printf("  %s\n", qUtf8Printable(figure));
    std::fflush(stdout);
}

template <typename T>
T median(std::vector<T> values)
{
    if (values.empty())
        return T{};
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}
