#include "files/ini_file.h"

#include "exception.h"
#include "files/atomic_file.h"
#include "files/file_descriptor.h"
#include "text_helpers.h"
#include "user_message.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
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

[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

} // namespace

INIFILE::INIFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor INI-file", "Ontbrekende naam voor INI-file");
    }
    removeLeftoverTemporaryFiles(fileName);
    // A missing file reads as empty; one that cannot be read gives defaults too.
    const FileDescriptor file = openRegularFileForReading(fileName);
    std::string content;
    unreadable_ = file.valid() ? !readToEnd(file.get(), content) : errno != ENOENT;
    if (!unreadable_) {
        document_ = ProfileDocument(std::move(content));
    }
    fileName_ = fileName;
}

std::string INIFILE::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const auto stored = document_.value(section, key);
    return stored ? std::string(stored->substr(0, maxStoredValueLength)) : defaultValue;
}

int INIFILE::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    const auto stored = document_.value(section, key);
    return stored ? parseInteger(stored->substr(0, maxStoredValueLength), defaultValue) : defaultValue;
}

bool INIFILE::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<int> INIFILE::ReadIndexes(const std::string& section, const std::string& prefix,
                                      int count) const {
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

void INIFILE::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    const auto shown = [&key] { return "Kan " + key + " niet naar INI-file schrijven"; };
    if (!ProfileDocument::storable(section, key, value)) {
        fail(shown(), "Unable to write to " + fileName_);
    }
    document_.setValue(section, key, value);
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
