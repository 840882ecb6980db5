// Loading and storing the participants, beside one plain read and parse and
// one atomic write of the same file. Prints the figures and the number of
// fsync and rename calls a store makes.
#include "app_state.h"
#include "figures.h"
#include "files/settings.h"
#include "syscall_count.h"
#include "user_message.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace briefels;
using namespace briefels::bench;
namespace fs = std::filesystem;

// Ignores every callback, so the load timing holds no work beyond the loader's own.
class NoObserver final : public SettingsLoadObserver {
    void debugLoggingLoaded(bool) override {}
    void participantLoaded(const DEELNEMER&) override {}
};

// Lower case byte by byte; the cast to unsigned char is what std::tolower needs for bytes above
// 127.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The floor of a load: the file read in one go and parsed into what any reader
// of it needs, a table from section and key (case ignored) to value.
std::size_t readAndParse(const fs::path& file) {
    const std::string text = readAll(file);
    // Keys are the lowered section and key joined by a newline; the values are views into text,
    // valid only within this call, and a duplicate key keeps its first value since emplace does
    // not overwrite.
    std::unordered_map<std::string, std::string_view> values;
    std::string section;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line with no newline still counts; npos leaves rest empty and ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '[') {
            // A section line with no ] gives npos, and npos - 1 as length takes the rest of the
            // line.
            section = lowered(line.substr(1, line.find(']') - 1));
        } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
            values.emplace(section + '\n' + lowered(line.substr(0, eq)), line.substr(eq + 1));
        }
    }
    return values.size();
}

// Flushing the folder makes the rename itself durable, not only the file's bytes.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(fd);
    ::close(fd);
}

// The floor of a store: the same bytes written beside the file, flushed, renamed
// over it, and the folder flushed.
void atomicWrite(const fs::path& file, const std::string& bytes) {
    // The temporary lies beside the file, in the same folder, so rename replaces it in one step.
    const fs::path temporary = file.string() + ".floor";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        std::perror("write");
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), file.c_str());
    syncFolder(file.parent_path());
}

void fill(AppState& state, int count) {
    state.deelnemerLijst.clear();
    for (int i = 0; i < count; ++i) {
        state.deelnemerLijst.emplace_back("Deelnemer " + std::to_string(i),
                                          "deelnemer" + std::to_string(i) + "@example.org");
    }
    state.deelnemersAantal = count;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    std::string lastMessage;
    setMessageSink(
        [&](MessageKind, const std::string& text, const std::string&) { lastMessage = text; });

    const fs::path folder =
        fs::temp_directory_path() / ("briefels-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const AppFiles files((folder / "briefels").string());
    const fs::path ini = files.settingsFile();

    printHeader("Settings: store and load of the participants");
    for (const int count : {99, 999, 9999}) {
        // A state of its own for each count, so lists of one size don't carry into the next.
        AppState state{AppFiles(files)};
        fill(state, count);
        // Removed first, so the store measured against starts from no file.
        fs::remove(ini);
        storeParticipants(state); // the file to measure against
        const std::string bytes = readAll(ini);

        // Reset before the timed stores, so the counts are theirs alone.
        syscallCounts() = {};
        const Samples store = timeRuns(runs, [&] { storeParticipants(state); });
        // Integer division: 14 fsync calls over 7 runs give 2 per store, and a remainder is
        // dropped.
        const SyscallCounts perStore{syscallCounts().fsyncs / runs, syscallCounts().renames / runs};
        // The floor writes exactly the bytes the program stored.
        const Samples write = timeRuns(runs, [&] { atomicWrite(ini, bytes); });
        printRow("store " + std::to_string(count) + " (" + std::to_string(perStore.fsyncs) +
                     " fsync, " + std::to_string(perStore.renames) + " rename)",
                 store, write);

        // The preparation empties the list untimed, so each load starts from nothing and the check
        // below sees one load's count.
        const Samples load = timeRuns(
            runs,
            [&] {
                state.deelnemerLijst.clear();
                state.deelnemersAantal = 0;
            },
            [&] {
                NoObserver observer;
                loadSettings(state, observer);
            });
        if (state.deelnemersAantal != count) {
            std::printf("loaded %d participants, expected %d\n", state.deelnemersAantal, count);
        }
        const Samples parse = timeRuns(runs, [&] { readAndParse(ini); });
        printRow("load " + std::to_string(count), load, parse);
    }
    if (!lastMessage.empty()) {
        std::printf("\nmessage shown: %s\n", lastMessage.c_str());
    }
    fs::remove_all(folder);
    return 0;
}
