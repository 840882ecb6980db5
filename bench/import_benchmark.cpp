// Importing 32 MB address files of the shapes that once made the import
// explode (CR only, LF only, one quote never closed) and an ordinary list,
// beside reading the same file and splitting it into its lines. Peak memory
// of both is measured in a process of its own (this program, started again
// with --peak), as growth of the high-water mark over the memory in use before.
#include "figures.h"
#include "import/participant_import.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace briefels;
using namespace briefels::bench;
namespace fs = std::filesystem;

constexpr std::size_t fileSize = 32'000'000;

// One read into a string of the file's size, as the import reads it: a
// stream copied through a string stream would cost the floor two more copies.
std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(fs::file_size(file), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    return text;
}

// The floor: the file read in one go and split at its line ends into lines,
// as any line-by-line reader of it has them.
std::size_t readAndSplit(const std::string& file) {
    const std::string text = readAll(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        lines.emplace_back(text, start, end - start);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines.size();
}

std::size_t importOnce(const std::string& file) {
    return importParticipants(file, {}).deelnemers.size();
}

// An ordinary export: name and address, 761,904 rows to the 32 MB, under a
// header or (as a list typed by hand) without one.
std::string ordinaryRows(std::size_t size, bool header = true) {
    std::string text = header ? "Naam;E-mailadres\r\n" : "";
    for (int i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(100000 + i);
        text += "Jansen " + n + ";jansen." + n + "@voorbeeld.nl\r\n";
    }
    text.resize(size);
    return text;
}

// Cards as address books export them, with a photo now and then.
std::string ordinaryCards(std::size_t size) {
    std::string text;
    const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(2000, 'Q') + "\r\n";
    for (int i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(100000 + i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Jansen;" + n + ";;;\r\nFN:" + n +
                " Jansen\r\nEMAIL;TYPE=INTERNET:jansen." + n + "@voorbeeld.nl\r\n" +
                (i % 100 == 0 ? photo : "") + "END:VCARD\r\n";
    }
    text.resize(size);
    return text;
}

// One card whose photo fills the file, folded in lines of 75 as vCard 3.0 does.
std::string oneLargePhoto(std::size_t size) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEMAIL:anna@voorbeeld.nl\r\n"
                       "PHOTO;ENCODING=b;TYPE=JPEG:";
    while (text.size() + 80 < size) {
        text += std::string(74, 'Q') + "\r\n ";
    }
    text += "Q\r\nEND:VCARD\r\n";
    return text;
}

long kibFromStatus(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return 0;
}

// In the process started with --peak: the growth of the peak over the start.
int measurePeak(const std::string& what, const std::string& file) {
    const long before = kibFromStatus("VmRSS:");
    const std::size_t count = what == "import" ? importOnce(file) : readAndSplit(file);
    std::printf("%ld %zu\n", kibFromStatus("VmHWM:") - before, count);
    return 0;
}

long peakKiB(const std::string& what, const std::string& file) {
    const std::string command =
        fs::canonical("/proc/self/exe").string() + " --peak " + what + " " + file;
    FILE* child = ::popen(command.c_str(), "r");
    long kib = 0;
    std::size_t count = 0;
    if (child == nullptr || std::fscanf(child, "%ld %zu", &kib, &count) != 2) {
        std::fprintf(stderr, "no peak for %s\n", command.c_str());
    }
    if (child != nullptr) {
        ::pclose(child);
    }
    return kib;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peak") {
        return measurePeak(argv[2], argv[3]);
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const fs::path folder =
        fs::temp_directory_path() / ("briefels-import-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    struct Shape {
        const char* name;
        std::string bytes;
    };
    const Shape shapes[] = {
        {"CR only", std::string(fileSize, '\r')},
        {"LF only", std::string(fileSize, '\n')},
        {"one quote never closed", "\"" + ordinaryRows(fileSize - 1)},
        {"ordinary rows", ordinaryRows(fileSize)},
        {"ordinary rows without a header", ordinaryRows(fileSize, false)},
        {"vCard: ordinary cards", ordinaryCards(fileSize)},
        {"vCard: one card with a photo of the file's size", oneLargePhoto(fileSize)},
    };
    printHeader("Import of a 32 MB address file (peak memory in MB beside the file's 32)");
    for (const Shape& shape : shapes) {
        const std::string file =
            (folder / (std::string_view(shape.name).starts_with("vCard") ? "adressen.vcf"
                                                                         : "adressen.csv"))
                .string();
        std::ofstream(file, std::ios::binary) << shape.bytes;
        const long importPeak = peakKiB("import", file);
        const long floorPeak = peakKiB("floor", file);
        std::size_t imported = 0;
        const Samples import = timeRuns(runs, [&] { imported = importOnce(file); });
        const Samples floor = timeRuns(runs, [&] { readAndSplit(file); });
        char what[160];
        std::snprintf(what, sizeof what, "%s: %zu added, peak %.0f MB (floor %.0f MB)", shape.name,
                      imported, importPeak * 1024 / 1e6, floorPeak * 1024 / 1e6);
        printRow(what, import, floor);
    }
    fs::remove_all(folder);
    return 0;
}
