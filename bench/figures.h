#pragma once

// Repeated timings and how they are printed: each figure is the project's time
// beside its floor, measured in the same run, with their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace briefels::bench {

struct Samples {
    std::vector<double> values;

    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// Seconds taken by one call.
inline double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds, user and system, that this process spends on one call:
// what a client costs, apart from the server it waits for.
inline double processorSeconds(const std::function<void()>& work) {
    const auto used = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return s(usage.ru_utime) + s(usage.ru_stime);
    };
    const double before = used();
    work();
    return used() - before;
}

// Runs the work repeatedly, each run timed after its own preparation.
inline Samples timeRuns(int runs, const std::function<void()>& prepare,
                        const std::function<void()>& work) {
    Samples samples;
    for (int i = 0; i < runs; ++i) {
        prepare();
        samples.values.push_back(seconds(work));
    }
    return samples;
}

inline Samples timeRuns(int runs, const std::function<void()>& work) {
    return timeRuns(
        runs, [] {}, work);
}

inline void printHeader(const char* title) {
    std::printf("\n## %s\n\n", title);
    std::printf("| %-56s | %-26s | %-26s | %-6s |\n", "what", "Briefels min/med/max (ms)",
                "floor min/med/max (ms)", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(58, '-').c_str(), std::string(28, '-').c_str(),
                std::string(28, '-').c_str(), std::string(8, '-').c_str());
}

inline std::string spread(const Samples& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", s.min() * 1e3, s.median() * 1e3,
                  s.max() * 1e3);
    return text;
}

// The ratio is of the medians.
inline void printRow(const std::string& what, const Samples& project, const Samples& floor) {
    std::printf("| %-56s | %-26s | %-26s | %5.2fx |\n", what.c_str(), spread(project).c_str(),
                spread(floor).c_str(), project.median() / floor.median());
    std::fflush(stdout);
}

// A figure with no floor beside it.
inline void printAlone(const std::string& what, const Samples& project, const std::string& note) {
    std::printf("| %-56s | %-26s | %-26s | %-6s |\n", what.c_str(), spread(project).c_str(),
                note.c_str(), "");
    std::fflush(stdout);
}

} // namespace briefels::bench
