// Small helpers shared by the benchmark programs: a stopwatch, medians and
// argument checks. The programs print "key=value" figures for the scripts.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace quillmark::bench {

// Measures the CPU time of the calling thread, in the kernel and out of it, rather
// than the wall clock: the loops never wait for a disk on a tmpfs, and on a machine
// that others share the time that the thread spends waiting for a core says
// nothing about the loop.
class Stopwatch {
public:
    Stopwatch() : m_start(Now()) {}
    double Milliseconds() const { return (Now() - m_start) / 1e6; }

private:
    static double Now() {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    }
    double m_start;
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

[[noreturn]] inline void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
}

// A positive count from the command line, or the fallback when the argument is absent.
inline long CountArgument(int argc, char** argv, int index, long fallback) {
    if (index >= argc) return fallback;
    char* end = nullptr;
    long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value <= 0) Fail(std::string("not a positive count: ") + argv[index]);
    return value;
}

}  // namespace quillmark::bench
