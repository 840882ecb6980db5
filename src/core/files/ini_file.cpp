/*
 * Keeps a settings file in memory as a ProfileDocument, reads values the way the Windows profile
 * functions do, and writes the whole file back in one atomic replacement. Reads go through asRead,
 * which strips blanks and one pair of matching quotes. Writes go through asStored, which adds
 * quotes wherever reading would change the value, so a written value reads back unchanged. The
 * write methods change only the document and mark it changed, and UpdateFile stores it. A file
 * that could not be read is never overwritten.
 */
#include "files/ini_file.h"

#include "exception.h"
#include "files/atomic_file.h"
#include "files/file_descriptor.h"
#include "import/text_encoding.h"
#include "platform/file_io.h"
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
    // Example: "0x1A" gives 26. "0x" alone is too short and goes to StrToIntDef, and "0x1G" stops
    // early and gives the default.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Parsed unsigned, so "0xFFFFFFFF" fits and becomes -1 through the conversion to int.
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
    // Only matching quotes are taken off: "  'ab'  " reads as ab, while 'ab" keeps both marks.
    if (stored.size() >= 2 && isQuote(stored.front()) && stored.back() == stored.front()) {
        stored = stored.substr(1, stored.size() - 2);
    }
    return stored.substr(0, maxStoredValueLength);
}

// A value that reading would change (blanks at its ends, a pair of quotes
// around it) goes in quotes, which reading takes off again.
void appendStored(std::string& line, std::string_view value) {
    // Example: " a" is stored as " a" inside double quotes. 'x' is stored as "'x'", which reading
    // turns back into 'x'.
    const bool changedByReading =
        !value.empty() &&
        (isBlank(value.front()) || isBlank(value.back()) ||
         (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    if (changedByReading) {
        line.push_back('"');
        line.append(value);
        line.push_back('"');
    } else {
        line.append(value);
    }
}

std::string asStored(std::string_view value) {
    std::string stored;
    appendStored(stored, value);
    return stored;
}

// The user sees the shown text, and the caller gets the error text in the exception.
[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

std::string shownWriteFailure(const std::string& key) {
    return "Kan " + key + " niet naar INI-file schrijven";
}

bool fitsALine(std::string_view key, std::string_view value) {
    // The length limit keeps asRead from cutting the value short when it is read back.
    return ProfileDocument::storableLine(key, value) && value.size() <= maxStoredValueLength;
}

} // namespace

INIFILE::INIFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor INI-file", "Ontbrekende naam voor INI-file");
    }
    // A missing file reads as empty; one that cannot be read gives defaults too.
    const FileDescriptor file = openRegularFileForReading(fileName);
    std::string content;
    std::uintmax_t size = 0;
    if (file.valid() && regularFileSize(file.get(), size)) {
        content.reserve(std::size_t(size)); // read in one piece, not grown and copied
    }
    // Only ENOENT counts as a missing, empty file. Any other open or read failure marks the file
    // unreadable, and UpdateFile then refuses to overwrite it.
    unreadable_ = file.valid() ? !readToEnd(file.get(), content) : errno != ENOENT;
    if (!unreadable_) {
        // Files of the Windows program may start with a UTF-8 mark.
        if (content.starts_with("\xEF\xBB\xBF")) {
            content.erase(0, 3);
        }
        // An unreadable file leaves document_ empty, so every read gives its default.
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
    // The same value as ReadString, without the text conversion and with an empty default.
    return stored ? std::string(asRead(*stored)) : std::string();
}

int INIFILE::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    const auto stored = document_.value(section, key);
    return stored ? parseInteger(asRead(*stored), defaultValue) : defaultValue;
}

bool INIFILE::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    // Any nonzero integer is true. A value that does not parse gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<int> INIFILE::ReadIndexes(const std::string& section, const std::string& countKey,
                                      const std::string& prefix) const {
    const int stored = ReadInteger(section, countKey, -1);
    // Without a valid count every index is accepted. With a count of 3, only 0 to 2.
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
        // Comparing with IntToStr rejects "01", "+1" or " 1", so each index has one spelling.
        if (index >= 0 && index < count && IntToStr(index) == digits) {
            indexes.push_back(index);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    // naam1 and Naam1 would both give 1, so duplicates are removed after sorting.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

std::vector<std::string> INIFILE::ReadKeys(const std::string& section) const {
    return document_.keys(section);
}

void INIFILE::checkWritable(const std::string& section, const std::string& key,
                            const std::string& value) const {
    if (!ProfileDocument::storableSection(section) || !fitsALine(key, value)) {
        // Refused before the document changes, so a failed write leaves it as it was.
        refuseWrite(key);
    }
}

void INIFILE::refuseWrite(const std::string& key) const {
    fail(shownWriteFailure(key), "Unable to write to " + fileName_);
}

void INIFILE::keyWritten(const std::string& key) {
    changed_ = true;
    // Only the first key written since the last store names the failure shown if storing fails.
    if (!keyWritten_) {
        keyWritten_ = true;
        failureText_ = shownWriteFailure(key);
    }
}

void INIFILE::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    checkWritable(section, key, value);
    document_.setValue(section, key, asStored(value));
    keyWritten(key);
}

void INIFILE::SectionLines::add(std::string_view key, std::string_view value) {
    // After one refused key later adds are ignored. refused() reports it, and WriteSection then
    // writes nothing.
    if (!refusedKey_.empty()) {
        return;
    }
    if (!ProfileDocument::storableKey(key) || value.size() > maxStoredValueLength) {
        refusedKey_ = key;
        return;
    }
    if (lines_.empty()) {
        firstKey_ = key;
    }
    // The offset of each line lets refused() find the key of a line whose value holds a break.
    starts_.push_back(lines_.size());
    lines_.append(key);
    lines_.push_back('=');
    appendStored(lines_, value);
    lines_.push_back('\n');
}

std::string INIFILE::SectionLines::refused() const {
    // Each line ends in the one line feed that add put there, or a value holds a break.
    const bool breaks = std::size_t(std::count(lines_.begin(), lines_.end(), '\n')) !=
                            starts_.size() ||
                        lines_.find('\r') != std::string::npos;
    for (std::size_t i = 0; breaks && i < starts_.size(); ++i) {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : lines_.size();
        // The length leaves out the line feed that add appended.
        const std::string_view line(lines_.data() + starts_[i], end - starts_[i] - 1);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return std::string(line.substr(0, line.find('=')));
        }
    }
    return refusedKey_;
}

void INIFILE::WriteSection(const std::string& section, SectionLines&& lines) {
    // An unstorable section name is refused only when something would be written. Empty lines just
    // erase.
    if (!ProfileDocument::storableSection(section) && !lines.lines_.empty()) {
        refuseWrite(lines.firstKey_);
    }
    if (const std::string refused = lines.refused(); !refused.empty()) {
        refuseWrite(refused);
    }
    // The old section goes first, so keys missing from lines are not kept.
    EraseSection(section);
    if (lines.lines_.empty()) {
        return;
    }
    document_.setSection(section, std::move(lines.lines_));
    keyWritten(lines.firstKey_);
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
    // An unreadable file is never replaced, and its pending changes fail with the first change's
    // message.
    if (unreadable_ || !replaceFileAtomically(fileName_, document_.text())) {
        fail(failureText_, "Unable to write to " + fileName_);
    }
    // The state is cleared so the next change sets its own failure text.
    changed_ = false;
    keyWritten_ = false;
    failureText_.clear();
}

} // namespace briefels
