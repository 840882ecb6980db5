/*
 * Reads a lot message template from disk and cuts it into lines. The IFILE constructor refuses a
 * missing name, a file it cannot open and one over maxTemplateSize. The first ReadLine reads and
 * decodes the whole text through textOf, splits it with templateLines, and then hands out one
 * stored line per call until Eof. readTemplateText gives the same text in one call. IFILE shows
 * each failure before raising it, while textOf and readTemplateText only throw.
 */
#include "files/input_file.h"

#include "import/text_encoding.h"
#include "platform/file_io.h"
#include "user_message.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace briefels {

namespace {

// What a caller of IFILE gets for any file it cannot take as a template.
const std::string unreadable = "Kan invoerbestand niet lezen";

// Unlike refuse, this raises a plain Exception with its own text, not an InputFileError.
[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

// The user sees the specific reason, but the caller only gets the generic unreadable text.
[[noreturn]] void refuse(const std::string& shown) {
    ShowMessage(shown);
    throw InputFileError(unreadable);
}

// UTF-8 continuation bytes have the form 10xxxxxx, and a cut right before one would split a
// character.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string openFailure(const std::string& fileName) {
    return "Kan bestand " + fileName + " niet openen voor lezen";
}

std::string readFailure(const std::string& fileName) {
    return "Leesfout in bestand " + fileName;
}

std::string tooLarge(const std::string& fileName) {
    return "Bestand " + fileName + " is te groot voor een sjabloon (meer dan 1 MB)";
}

// The whole text of the open template; throws without showing anything.
std::string textOf(int fd, const std::string& fileName) {
    std::string bytes;
    switch (readOpenFile(fd, maxTemplateSize, bytes)) {
    case SizedRead::Read:
        break;
    case SizedRead::NotOpened:
        throw InputFileError(openFailure(fileName));
    case SizedRead::TooLarge:
        throw InputFileError(tooLarge(fileName));
    case SizedRead::ReadError:
        throw ReadError(readFailure(fileName));
    }
    std::optional<std::string> text = decodeIfText(std::move(bytes));
    if (!text) {
        throw InputFileError("Bestand " + fileName + " is geen tekstbestand");
    }
    return std::move(*text);
}

} // namespace

std::vector<std::string> templateLines(std::string_view text) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // The feed is tested first, so a carriage return that ends the text without a feed stays
        // in the last line.
        if (feed != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1); // a lone carriage return belongs to the line
        }
        if (line.size() > IFILE::maxLineLength) {
            // The rest goes on as the next line; a character is never split.
            std::size_t cut = IFILE::maxLineLength;
            // Example: in a 300-byte line whose byte 256 continues a two-byte character starting
            // at 255, cut becomes 255. That gives a 255-byte line, and the rest starts with that
            // character.
            while (cut > 0 && isContinuationByte(line[cut])) {
                --cut;
            }
            // Only when every byte up to 256 continues a character (no valid UTF-8) is the line
            // cut at 256 regardless.
            if (cut == 0) {
                cut = IFILE::maxLineLength;
            }
            lines.emplace_back(line.substr(0, cut));
            text.remove_prefix(cut);
            continue;
        }
        lines.emplace_back(line);
        // An empty text, or one ending in a feed, still adds an empty last line, so the result is
        // never empty.
        if (feed == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(feed + 1);
    }
}

std::string readTemplateText(const std::string& fileName) {
    const FileDescriptor file = openRegularFileForReading(fileName);
    if (!file.valid()) {
        throw InputFileError(openFailure(fileName));
    }
    return textOf(file.get(), fileName);
}

IFILE::IFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor invoerbestand", "Ontbrekende naam voor invoerbestand");
    }
    file_ = openRegularFileForReading(fileName);
    if (!file_.valid()) {
        refuse(openFailure(fileName));
    }
    // At once, before anything of it is read.
    std::uintmax_t size = 0;
    // When the size cannot be told, this check is skipped, and textOf's limit refuses the file at
    // the first ReadLine instead.
    if (regularFileSize(file_.get(), size) && size > maxTemplateSize) {
        refuse(tooLarge(fileName));
    }
    fileName_ = fileName;
}

std::string IFILE::ReadLine() {
    if (eof_) {
        const std::string text = "Leespoging na bestandseinde " + fileName_;
        fail(text, text);
    }
    if (!loaded_) {
        // Whole, so that one encoding holds for every line.
        std::string text;
        try {
            text = textOf(file_.get(), fileName_);
        } catch (const ReadError& error) {
            ShowMessage(error.what());
            throw;
        } catch (const InputFileError& error) {
            refuse(error.what());
        }
        lines_ = templateLines(text);
        loaded_ = true;
    }
    // templateLines gives at least one line, and eof_ stops any read past the last one, so at()
    // stays in range.
    std::string line = std::move(lines_.at(next_++));
    eof_ = next_ == lines_.size();
    return line;
}

} // namespace briefels
