// The template reader. Input: the template's bytes. Checks: the reader ends;
// it gives exactly the lines of a plain reading of the rules on the decoded
// text (a line ends at a line feed, a carriage return right before it is
// dropped, at most 256 bytes a line, cut between characters, a line of
// exactly 256 takes its own line end); every line is whole UTF-8 without a
// line feed, none is longer than 256, and all together never hold more bytes
// than the decoded text. Bytes that are no text are refused at the first line.
#include "files/input_file.h"
#include "fuzz_check.h"
#include "import/text_encoding.h"
#include "user_message.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using briefels::IFILE;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::vector<std::string> plainLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    const auto lineEndAt = [&](std::size_t at) -> std::size_t {
        if (at < text.size() && text[at] == '\n') {
            return 1;
        }
        return (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ? 2 : 0;
    };
    while (true) {
        if (const std::size_t end = lineEndAt(i)) {
            lines.push_back(std::exchange(line, {}));
            i += end;
            continue;
        }
        if (i == text.size()) {
            lines.push_back(line);
            return lines;
        }
        line += text[i++];
        if (line.size() == IFILE::maxLineLength && i < text.size() && isContinuation(text[i])) {
            // The unfinished character goes whole to the next line.
            std::size_t lead = line.size() - 1;
            while (lead > 0 && isContinuation(line[lead])) {
                --lead;
            }
            if (lead > 0) {
                i -= line.size() - lead;
                line.resize(lead);
                lines.push_back(std::exchange(line, {}));
                continue;
            }
        }
        if (line.size() == IFILE::maxLineLength) {
            // A line of exactly the maximum takes its own line end; without
            // one, the end of the file ends the reading right here.
            lines.push_back(std::exchange(line, {}));
            if (const std::size_t end = lineEndAt(i)) {
                i += end;
            } else if (i == text.size()) {
                return lines;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        briefels::setMessageSink(
            [](briefels::MessageKind, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;

    // A file in memory, so that no disk is involved.
    const int fd = memfd_create("sjabloon", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
    const std::optional<std::string> decoded =
        briefels::decodeIfText(std::string(reinterpret_cast<const char*>(data), size));
    if (!decoded) {
        bool refused = false;
        try {
            IFILE reader("/proc/self/fd/" + std::to_string(fd));
            reader.ReadLine();
        } catch (const briefels::InputFileError&) {
            refused = true;
        }
        close(fd);
        FUZZ_CHECK(refused);
        return 0;
    }
    const std::string& text = *decoded;
    std::vector<std::string> lines;
    {
        IFILE reader("/proc/self/fd/" + std::to_string(fd));
        std::size_t bytes = 0;
        while (!reader.Eof()) {
            FUZZ_CHECK(lines.size() <= text.size() + 1); // every call moves on
            lines.push_back(reader.ReadLine());
            FUZZ_CHECK(lines.back().size() <= IFILE::maxLineLength);
            FUZZ_CHECK(lines.back().find('\n') == std::string::npos);
            FUZZ_CHECK(briefels::isValidUtf8(lines.back()));
            bytes += lines.back().size();
            FUZZ_CHECK(bytes <= text.size());
        }
    }
    close(fd);
    FUZZ_CHECK(lines == plainLines(text));
    return 0;
}
