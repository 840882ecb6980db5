/*
 * Keeps a whole INI file in memory as a list of lines: load splits the bytes into lines, notes the
 * line end in use and whether reading failed, and save writes the lines back through a temporary
 * file and a rename. The public calls share no state and each loads the file afresh. readValue
 * only loads; writeValue and eraseSection load, edit the lines and save. Section and key lines are
 * recognised by their text each time they are needed, so no index has to be kept in step with the
 * edits.
 */
#include "profile_file.h"

#include "exception.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace briefels::profile {

namespace {

// The file as load found it; save writes back exactly these lines, each followed by lineEnd.
struct Document {
    std::vector<std::string> lines; // without their line ends
    // Set when a CR LF appears anywhere in the file, and save then ends every line with it, so a
    // file mixing both line ends comes back all CR LF.
    std::string lineEnd = "\n";     // a file written with CR LF keeps CR LF
    // save refuses such a document, since writing it would replace the unread content with
    // nothing.
    bool unreadable = false;        // there, but its content could not be read
};

// CR counts as blank so a line whose CR survived splitting still compares by its visible text.
std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds ASCII letters only: "Smtp" matches "SMTP", but bytes outside A to Z must be equal, so "É"
// does not match "é".
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line) {
    // Anything after the first ']' is ignored, so "[ Smtp ] ; note" gives "Smtp" and "[]" gives an
    // empty name.
    line = trimBlanks(line);
    const std::size_t close = line.find(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(line.substr(1, close - 1));
}

// The key is the trimmed text before the first '=', so "Poort = 25" matches "poort"; a line
// without '=' never matches.
bool isKeyLine(std::string_view line, std::string_view key) {
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos && sameName(trimBlanks(line.substr(0, equals)), key);
}

std::string valueOf(std::string_view line) {
    // Only called on lines that isKeyLine accepted, so the '=' is there; the value is not trimmed,
    // so "Poort = 25" gives " 25".
    std::string_view value = line.substr(line.find('=') + 1);
    if (!value.empty() && value.back() == '\r') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

[[noreturn]] void cannotWrite(const std::string& fileName) {
    throw Exception("Unable to write to " + fileName);
}

// Reads the whole file. A missing or unreadable file reads as empty.
Document load(const std::string& fileName) {
    Document document;
    std::error_code error;
    // With the error_code overload a failed check returns false instead of throwing, so the file
    // then counts as missing, not as unreadable.
    if (!std::filesystem::exists(fileName, error)) {
        return document;
    }
    std::ifstream in;
    // Anything that is not a regular file, such as a folder, is never opened and so ends up marked
    // unreadable.
    if (std::filesystem::is_regular_file(fileName, error)) {
        in.open(fileName, std::ios::binary);
    }
    // Read in binary so that CR LF pairs reach the line-end check below unchanged.
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    document.unreadable = !in.is_open() || in.bad();
    if (content.find("\r\n") != std::string::npos) {
        document.lineEnd = "\r\n";
    }
    std::size_t start = 0;
    // A last line without '\n' is still kept, while a final '\n' adds no empty line: "a\r\nb\r\n"
    // gives the lines "a" and "b"; an empty file gives none.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string_view text(content.data() + start, end - start);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        document.lines.emplace_back(text);
        start = end + 1;
    }
    return document;
}

// Replaces the file by the document, all or nothing.
void save(const std::string& fileName, const Document& document) {
    if (document.unreadable) {
        cannotWrite(fileName); // writing would lose what could not be read
    }
    std::string content;
    // The last line gets a line end too, whether or not the old file had one.
    for (const std::string& line : document.lines) {
        content += line;
        content += document.lineEnd;
    }

    std::string temporary = fileName + ".XXXXXX";
    // mkstemp replaces the XXXXXX in place, so temporary holds the real name afterwards; it sits
    // beside the target so the rename stays within one file system.
    const int fd = mkstemp(temporary.data()); // created readable by its owner only
    if (fd < 0) {
        cannotWrite(fileName);
    }
    bool written = true;
    // Loops until every byte is out: a short write continues from where it stopped, an interrupted
    // call is retried, and a zero or failed write stops the loop with written false.
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? std::size_t(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    // close runs even when writing or fsync failed, so the descriptor is never left open.
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        ::unlink(temporary.c_str());
        cannotWrite(fileName);
    }
    // The rename itself must reach the disk too.
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    // A failure here is ignored, since the file has already been replaced and its content is on
    // disk.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

bool containsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// Lines before the first section header are never matched, since inSection starts false; the first
// matching key line wins.
std::optional<std::string> readValue(const std::string& fileName, const std::string& section,
                                     const std::string& key) {
    bool inSection = false;
    for (const std::string& line : load(fileName).lines) {
        // Any header ends the section being read.
        if (const auto name = sectionName(line)) {
            if (inSection) {
                return std::nullopt; // only the first section of that name counts
            }
            inSection = sameName(*name, section);
        } else if (inSection && isKeyLine(line, key)) {
            return valueOf(line);
        }
    }
    return std::nullopt;
}

void writeValue(const std::string& fileName, const std::string& section, const std::string& key,
                const std::string& value) {
    // A line break would add lines of its own to the file.
    if (containsLineBreak(section) || containsLineBreak(key) || containsLineBreak(value)) {
        cannotWrite(fileName);
    }
    Document document = load(fileName);
    std::vector<std::string>& lines = document.lines;
    const std::string newLine = key + "=" + value;

    // lines.size() means not found; only the first section of that name is changed, which is the
    // one readValue reads.
    std::size_t sectionLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (name && sameName(*name, section)) {
            sectionLine = i;
            break;
        }
    }
    // A missing section is added at the end of the file, followed by its key.
    if (sectionLine == lines.size()) {
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
        save(fileName, document);
        return;
    }

    // After the section's last key, before the blank lines that end it.
    std::size_t insertAt = sectionLine + 1;
    // An existing key line is replaced where it stands. Otherwise insertAt follows the last
    // non-blank line: with "[a]", "x=1", "", "[b]" it ends at 2, so the new key goes right after
    // "x=1" and the blank line stays before "[b]".
    for (std::size_t i = sectionLine + 1; i < lines.size() && !sectionName(lines[i]); ++i) {
        if (isKeyLine(lines[i], key)) {
            lines[i] = newLine;
            save(fileName, document);
            return;
        }
        if (!trimBlanks(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), newLine);
    save(fileName, document);
}

// Unlike writeValue, this removes every section with that name, each from its header up to the
// next header; lines before the first header are kept.
void eraseSection(const std::string& fileName, const std::string& section) {
    Document document = load(fileName);
    if (document.unreadable) {
        cannotWrite(fileName); // whether the section is there cannot be known
    }
    std::vector<std::string> kept;
    bool erasing = false;
    bool erased = false;
    for (std::string& line : document.lines) {
        if (const auto name = sectionName(line)) {
            erasing = sameName(*name, section);
            erased = erased || erasing;
        }
        if (!erasing) {
            kept.push_back(std::move(line));
        }
    }
    // When nothing matched, the file is left untouched, so a missing file is not created.
    if (erased) {
        document.lines = std::move(kept);
        save(fileName, document);
    }
}

} // namespace briefels::profile
