// The INI reader and writer. Input: the file's bytes, then, each after a zero
// byte, a section, a key and a value to write into it. Checks: every key reads
// as a plain line-by-line reading of the file finds it; the file written back
// reads the same; a value that is written reads back byte for byte and adds no
// other key or section; an erased section is gone and nothing else is, and
// one written again after it is the first of its name.
#include "files/profile_document.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using briefels::ProfileDocument;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string folded(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
    return result;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        lines.push_back(text.substr(start, end - start));
        start =
            end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::optional<std::string> sectionOf(std::string_view line) {
    line = trimmed(line);
    const std::size_t close = line.find(']');
    if (line.empty() || line[0] != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return folded(trimmed(line.substr(1, close - 1)));
}

// Folded section name -> folded key -> value, first section and first key of
// each name only: the file read the slow, obvious way.
using Reading = std::map<std::string, std::map<std::string, std::string>>;

Reading plainReading(std::string_view text) {
    Reading reading;
    std::map<std::string, bool> seen;
    std::string current;
    bool counts = false;
    for (const std::string_view line : linesOf(text)) {
        if (const auto section = sectionOf(line)) {
            current = *section;
            counts = !seen[current];
            seen[current] = true;
            if (counts) {
                reading[current];
            }
        } else if (counts && line.find('=') != std::string_view::npos) {
            const std::size_t equals = line.find('=');
            reading[current].try_emplace(folded(trimmed(line.substr(0, equals))),
                                         line.substr(equals + 1));
        }
    }
    return reading;
}

void checkReads(const ProfileDocument& document, const Reading& expected) {
    for (const auto& [section, keys] : expected) {
        FUZZ_CHECK(document.keys(section).size() == keys.size());
        for (const auto& [key, value] : keys) {
            FUZZ_CHECK(document.value(section, key) == value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t zero = input.find('\0');
        parts[i] = input.substr(0, zero);
        input = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
    }
    parts[3] = input;
    const auto [file, section, key, value] = parts;

    const ProfileDocument document{std::string(file)};
    const Reading before = plainReading(file);
    checkReads(document, before);
    FUZZ_CHECK(plainReading(document.text()) == before);
    FUZZ_CHECK(ProfileDocument(document.text()).text() == document.text());
    FUZZ_CHECK(ProfileDocument(std::string(file)).text() == document.text());

    if (ProfileDocument::storable(section, key, value)) {
        ProfileDocument written{std::string(file)};
        written.setValue(section, key, value);
        Reading expected = before;
        expected[folded(section)][folded(key)] = value;
        const ProfileDocument reread(written.text());
        FUZZ_CHECK(reread.value(section, key) == value);
        FUZZ_CHECK(plainReading(written.text()) == expected);
        checkReads(reread, expected);
    }

    // The first section of the name goes; a later one of the name, read again,
    // may take its place; the rest of the file reads as before.
    ProfileDocument erased{std::string(file)};
    FUZZ_CHECK(erased.eraseSection(section) == (before.count(folded(section)) == 1));
    FUZZ_CHECK(erased.keys(section).empty());
    Reading expected = before;
    expected.erase(folded(section));
    Reading after = plainReading(erased.text());
    after.erase(folded(section));
    FUZZ_CHECK(after == expected);
    // A store writes the section again, where the erased one stood: the first
    // of its name once more, holding only what was written.
    if (ProfileDocument::storable(section, key, value)) {
        erased.setValue(section, key, value);
        expected[folded(section)] = {{folded(key), std::string(value)}};
        FUZZ_CHECK(plainReading(erased.text()) == expected);
    }
    return 0;
}
