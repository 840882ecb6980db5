#include "input_file.h"

#include "exception.h"
#include "user_message.h"

#include <filesystem>

namespace briefels {

namespace {

using Traits = std::ifstream::traits_type;

[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

} // namespace

IFILE::IFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor invoerbestand", "Ontbrekende naam voor invoerbestand");
    }
    std::error_code ignored;
    if (!std::filesystem::is_directory(fileName, ignored)) {
        stream_.open(fileName, std::ios::in | std::ios::binary);
    }
    if (!stream_.is_open()) {
        fail("Kan bestand " + fileName + " niet openen voor lezen", "Kan invoerbestand niet lezen");
    }
    fileName_ = fileName;
}

bool IFILE::takeLineEnd() {
    const int c = stream_.peek();
    if (c == '\n') {
        stream_.get();
        return true;
    }
    if (c == '\r') {
        stream_.get();
        if (stream_.peek() == '\n') {
            stream_.get();
            return true;
        }
        stream_.unget(); // a lone carriage return belongs to the line
    }
    return false;
}

std::string IFILE::ReadLine() {
    if (eof_) {
        const std::string text = "Leespoging na bestandseinde " + fileName_;
        fail(text, text);
    }
    try {
        std::string line;
        while (true) {
            if (takeLineEnd()) {
                return line;
            }
            const int c = stream_.get();
            if (c == Traits::eof()) {
                // A failed read counts as the end of the file too.
                eof_ = true;
                return line;
            }
            line += static_cast<char>(c);
            if (line.size() == maxLineLength) {
                // A line of exactly the maximum still takes its own line end;
                // a longer one goes on as the next line.
                if (!takeLineEnd() && stream_.peek() == Traits::eof()) {
                    eof_ = true;
                }
                return line;
            }
        }
    } catch (const std::exception&) {
        ShowMessage("Leesfout in bestand " + fileName_);
        throw;
    }
}

} // namespace briefels
