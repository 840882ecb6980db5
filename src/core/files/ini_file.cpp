#include "files/ini_file.h"

#include "exception.h"
#include "files/atomic_file.h"
#include "files/file_descriptor.h"
#include "import/text_encoding.h"
#include "text_helpers.h"
#include "user_message.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <utility>

namespace briefels {

namespace {

// "0x1A" (more than two characters) is hexadecimal; everything else decimal.
int parseInteger(std::string_view stored, int defaultValue) {
    const std::string text = Trim(stored);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data() + 2, end, value, 16);
        return (error == std::errc{} && stop == end) ? static_cast<int>(value) : defaultValue;
    }
    return StrToIntDef(text, defaultValue);
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// As the Windows profile functions read a value: without the blanks and tabs
// around it and without one pair of quotes around it, to at most
// maxStoredValueLength bytes.
std::string_view asRead(std::string_view stored) {
    while (!stored.empty() && isBlank(stored.front())) {
        stored.remove_prefix(1);
    }
    while (!stored.empty() && isBlank(stored.back())) {
        stored.remove_suffix(1);
    }
    if (stored.size() >= 2 && isQuote(stored.front()) && stored.back() == stored.front()) {
        stored = stored.substr(1, stored.size() - 2);
    }
    return stored.substr(0, maxStoredValueLength);
}

// A value that reading would change (blanks at its ends, a pair of quotes
// around it) goes in quotes, which reading takes off again.
std::string asStored(const std::string& value) {
    const bool changedByReading =
        !value.empty() &&
        (isBlank(value.front()) || isBlank(value.back()) ||
         (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    return changedByReading ? "\"" + value + "\"" : value;
}

[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

} // namespace

INIFILE::INIFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor INI-file", "Ontbrekende naam voor INI-file");
    }
    // A missing file reads as empty; one that cannot be read gives defaults too.
    const FileDescriptor file = openRegularFileForReading(fileName);
    std::string content;
    unreadable_ = file.valid() ? !readToEnd(file.get(), content) : errno != ENOENT;
    if (!unreadable_) {
        // Files of the Windows program may start with a UTF-8 mark.
        if (content.starts_with("\xEF\xBB\xBF")) {
            content.erase(0, 3);
        }
        document_ = ProfileDocument(std::move(content));
    }
    fileName_ = fileName;
}

std::string INIFILE::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const auto stored = document_.value(section, key);
    return stored ? utf8OrWindows1252(asRead(*stored)) : defaultValue;
}

std::string INIFILE::ReadBytes(const std::string& section, const std::string& key) const {
    const auto stored = document_.value(section, key);
    return stored ? std::string(asRead(*stored)) : std::string();
}

int INIFILE::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    const auto stored = document_.value(section, key);
    return stored ? parseInteger(asRead(*stored), defaultValue) : defaultValue;
}

bool INIFILE::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<int> INIFILE::ReadIndexes(const std::string& section, const std::string& countKey,
                                      const std::string& prefix) const {
    const int stored = ReadInteger(section, countKey, -1);
    const int count = stored >= 0 ? stored : std::numeric_limits<int>::max();
    std::vector<int> indexes;
    for (const std::string& key : document_.keys(section)) {
        if (key.size() <= prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), key.begin(),
                        [](char a, char b) { return asciiLower(a) == asciiLower(b); })) {
            continue;
        }
        const std::string digits = key.substr(prefix.size());
        const int index = StrToIntDef(digits, -1);
        if (index >= 0 && index < count && IntToStr(index) == digits) {
            indexes.push_back(index);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

std::vector<std::string> INIFILE::ReadKeys(const std::string& section) const {
    return document_.keys(section);
}

void INIFILE::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    const auto shown = [&key] { return "Kan " + key + " niet naar INI-file schrijven"; };
    if (!ProfileDocument::storable(section, key, value) || value.size() > maxStoredValueLength) {
        fail(shown(), "Unable to write to " + fileName_);
    }
    document_.setValue(section, key, asStored(value));
    changed_ = true;
    if (!keyWritten_) {
        keyWritten_ = true;
        failureText_ = shown();
    }
}

void INIFILE::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void INIFILE::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void INIFILE::EraseSection(const std::string& section) {
    // Whether an unreadable file holds the section cannot be known: count it as a change.
    if (document_.eraseSection(section) || unreadable_) {
        changed_ = true;
        if (failureText_.empty()) {
            failureText_ = "Kan " + section + " niet uit INI-file wissen";
        }
    }
}

void INIFILE::UpdateFile() {
    if (!changed_) {
        return;
    }
    if (unreadable_ || !replaceFileAtomically(fileName_, document_.text())) {
        fail(failureText_, "Unable to write to " + fileName_);
    }
    changed_ = false;
    keyWritten_ = false;
    failureText_.clear();
}

} // namespace briefels
