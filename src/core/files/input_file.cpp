#include "files/input_file.h"

#include "import/text_encoding.h"
#include "user_message.h"

namespace briefels {

namespace {

[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string openFailure(const std::string& fileName) {
    return "Kan bestand " + fileName + " niet openen voor lezen";
}

std::string readFailure(const std::string& fileName) {
    return "Leesfout in bestand " + fileName;
}

} // namespace

std::vector<std::string> templateLines(std::string_view text) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        if (feed != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1); // a lone carriage return belongs to the line
        }
        if (line.size() > IFILE::maxLineLength) {
            // The rest goes on as the next line; a character is never split.
            std::size_t cut = IFILE::maxLineLength;
            while (cut > 0 && isContinuationByte(line[cut])) {
                --cut;
            }
            if (cut == 0) {
                cut = IFILE::maxLineLength;
            }
            lines.emplace_back(line.substr(0, cut));
            text.remove_prefix(cut);
            continue;
        }
        lines.emplace_back(line);
        if (feed == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(feed + 1);
    }
}

std::string readTemplateText(const std::string& fileName) {
    const FileDescriptor file = openRegularFileForReading(fileName);
    if (!file.valid()) {
        throw Exception(openFailure(fileName));
    }
    std::string bytes;
    if (!readToEnd(file.get(), bytes)) {
        throw ReadError(readFailure(fileName));
    }
    return decodeTextFile(bytes);
}

IFILE::IFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor invoerbestand", "Ontbrekende naam voor invoerbestand");
    }
    file_ = openRegularFileForReading(fileName);
    if (!file_.valid()) {
        fail(openFailure(fileName), "Kan invoerbestand niet lezen");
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
        std::string bytes;
        if (!readToEnd(file_.get(), bytes)) {
            const std::string text = readFailure(fileName_);
            ShowMessage(text);
            throw ReadError(text);
        }
        lines_ = templateLines(decodeTextFile(bytes));
        loaded_ = true;
    }
    std::string line = std::move(lines_.at(next_++));
    eof_ = next_ == lines_.size();
    return line;
}

} // namespace briefels
