// Start-up to the first painted window with 3, 99 and 999 participants, beside
// a minimal Qt Widgets window built the same way. Each start is a process of its
// own (startup_probe); the time runs from starting it to its window painted.
#include "figures.h"
#include "settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace briefels::bench;
namespace fs = std::filesystem;

// One probe start: its wall time and the peak resident set size the probe reported on its "ready"
// line.
struct Start {
    double seconds = 0;
    long peakRssKiB = 0;
};

// The timed span covers popen, the wait for the "ready" line and pclose, which also waits for the
// probe to exit. A probe that fails to start, prints nothing or prints another line ends the whole
// benchmark with status 1.
Start startOnce(const std::string& command) {
    Start start;
    start.seconds = seconds([&] {
        FILE* probe = ::popen(command.c_str(), "r");
        char line[128] = {};
        if (probe == nullptr || std::fgets(line, sizeof line, probe) == nullptr ||
            std::sscanf(line, "ready %ld", &start.peakRssKiB) != 1) {
            std::fprintf(stderr, "the probe did not start: %s\n", command.c_str());
            std::exit(1);
        }
        ::pclose(probe);
    });
    return start;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    // The last argument 0 keeps a platform already set in the environment; otherwise the probes,
    // which inherit it through popen, paint offscreen without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The probe is looked up beside this executable, whose path /proc/self/exe gives.
    const fs::path probe = fs::canonical("/proc/self/exe").parent_path() / "startup_probe";
    const fs::path folder =
        fs::temp_directory_path() / ("briefels-start-" + std::to_string(::getpid()));
    const std::string quiet = " 2>/dev/null";

    printHeader("Start-up to the first painted window");
    Samples hello;
    long helloRss = 0;
    for (int i = 0; i < runs; ++i) {
        const Start s = startOnce(probe.string() + " hello" + quiet);
        hello.values.push_back(s.seconds);
        // The largest peak over all runs is reported, not the last one.
        helloRss = std::max(helloRss, s.peakRssKiB);
    }
    printAlone("hello window", hello, "peak RSS " + std::to_string(helloRss) + " KiB");
    Samples three;
    for (const int count : {3, 99, 999}) {
        // Each count starts from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSettingsFile((folder / "briefels.ini").string(), count);
        Samples briefels;
        long rss = 0;
        for (int i = 0; i < runs; ++i) {
            const Start s = startOnce(probe.string() + " briefels " + folder.string() + " " +
                                      std::to_string(count) + quiet);
            briefels.values.push_back(s.seconds);
            rss = std::max(rss, s.peakRssKiB);
        }
        // 3 comes first in the list, so three holds its samples before 99 and 999 are compared
        // with it.
        if (count == 3) {
            three = briefels;
        }
        printRow(std::to_string(count) + " participants vs hello (RSS " + std::to_string(rss) +
                     " KiB, " + std::to_string(double(rss) / double(helloRss)).substr(0, 4) + "x)",
                 briefels, hello);
        if (count != 3) {
            printRow(std::to_string(count) + " participants vs 3 participants", briefels, three);
        }
    }
    fs::remove_all(folder);
    return 0;
}
