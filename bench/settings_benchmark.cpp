// Settings load and store of 99, 999 and 9,999 participants, each beside its
// floor measured in the same run: one plain read and parse of the same file,
// one atomic write (temporary file, fsync, rename, folder fsync) of the same
// bytes; "load/m" compares the load with a read into a hash map. Prints min / median / max over
// repeated runs and the median ratios. The files go to the folder given as the first argument
// (default: the system's temporary folder), so that a real disk can be measured too.
#include "app_state.h"
#include "settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace briefels;
using Clock = std::chrono::steady_clock;

constexpr int runs = 15;

struct Figures {
    double min, median, max; // milliseconds
};

Figures measure(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

class NoWindow final : public SettingsLoadObserver {
public:
    void debugLoggingLoaded(bool) override {}
    void participantLoaded(const DEELNEMER&) override {}
};

std::string readWhole(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The least a load can do: read the file and split it into key and value.
std::size_t readAndParse(const std::string& fileName) {
    const std::string text = readWhole(fileName);
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
        start = end + 1;
    }
    return pairs.size();
}

// The least a reader that answers look-ups by name does: the same, into a hash map.
std::size_t readAndIndex(const std::string& fileName) {
    const std::string text = readWhole(fileName);
    std::unordered_map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            values.try_emplace(std::string(line.substr(0, equals)), line.substr(equals + 1));
        }
        start = end + 1;
    }
    return values.size();
}

// The least a safe store can do.
void atomicWrite(const std::string& fileName, const std::string& bytes) {
    const std::string temporary = fileName + ".floor";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 ||
        std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::perror("floor write");
        std::exit(1);
    }
    const int folder =
        ::open(std::filesystem::path(fileName).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

void print(const char* what, int count, const Figures& own, const Figures& floor) {
    std::printf("%-6s %5d   %8.2f %8.2f %8.2f   %8.2f %8.2f %8.2f   %6.2fx\n", what, count, own.min,
                own.median, own.max, floor.min, floor.median, floor.max, own.median / floor.median);
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::filesystem::path work = folder / "briefels-settings-benchmark";
    std::filesystem::create_directories(work);

    std::printf("%d runs each, times in ms: min median max; ratio of the medians\n", runs);
    std::printf("what   count   %26s   %26s   ratio\n", "briefels", "floor");
    for (const int count : {99, 999, 9999}) {
        AppState state{AppFiles((work / "briefels").string())};
        for (int i = 0; i < count; ++i) {
            state.deelnemerLijst.emplace_back("Deelnemer " + std::to_string(i),
                                              "deelnemer" + std::to_string(i) + "@example.org");
        }
        storeParticipants(state);
        const std::string file = state.files.settingsFile();
        const std::string bytes = readWhole(file);

        const Figures store = measure([&] { storeParticipants(state); });
        const Figures write = measure([&] { atomicWrite(file, bytes); });
        print("store", count, store, write);

        const Figures load = measure([&] {
            AppState loaded{AppFiles((work / "briefels").string())};
            NoWindow window;
            loadSettings(loaded, window);
            if (loaded.deelnemersAantal != count) {
                std::fprintf(stderr, "loaded %d of %d\n", loaded.deelnemersAantal, count);
                std::exit(1);
            }
        });
        const Figures parse = measure([&] {
            if (readAndParse(file) == 0) {
                std::exit(1);
            }
        });
        print("load", count, load, parse);
        const Figures index = measure([&] {
            if (readAndIndex(file) == 0) {
                std::exit(1);
            }
        });
        print("load/m", count, load, index);
    }
    std::filesystem::remove_all(work);
}
