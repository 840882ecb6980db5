#include "files/input_file.h"

#include "user_message.h"

#include "platform/file_io.h"

namespace briefels {

namespace {

constexpr std::size_t readSize = 65536;

[[noreturn]] void fail(const std::string& shown, const std::string& error) {
    ShowMessage(shown);
    throw Exception(error);
}

} // namespace

IFILE::IFILE(const std::string& fileName) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor invoerbestand", "Ontbrekende naam voor invoerbestand");
    }
    file_ = openRegularFileForReading(fileName);
    if (!file_.valid()) {
        fail("Kan bestand " + fileName + " niet openen voor lezen", "Kan invoerbestand niet lezen");
    }
    fileName_ = fileName;
}

int IFILE::peek(std::size_t ahead) {
    while (buffer_.size() - position_ <= ahead && !endReached_) {
        buffer_.erase(0, position_);
        position_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + readSize);
        const long long n = readSome(file_.get(), buffer_.data() + kept, readSize);
        buffer_.resize(kept + std::size_t(n > 0 ? n : 0));
        if (n < 0) {
            const std::string text = "Leesfout in bestand " + fileName_;
            ShowMessage(text);
            throw ReadError(text);
        }
        endReached_ = n == 0;
    }
    const std::size_t at = position_ + ahead;
    return at < buffer_.size() ? static_cast<unsigned char>(buffer_[at]) : -1;
}

bool IFILE::takeLineEnd() {
    const int c = peek();
    if (c == '\n') {
        ++position_;
        return true;
    }
    if (c == '\r' && peek(1) == '\n') {
        position_ += 2;
        return true;
    }
    return false; // a lone carriage return belongs to the line
}

std::string IFILE::ReadLine() {
    if (eof_) {
        const std::string text = "Leespoging na bestandseinde " + fileName_;
        fail(text, text);
    }
    std::string line;
    while (true) {
        if (takeLineEnd()) {
            return line;
        }
        const int c = peek();
        if (c < 0) {
            eof_ = true;
            return line;
        }
        ++position_;
        line += static_cast<char>(c);
        if (line.size() == maxLineLength) {
            // A line of exactly the maximum still takes its own line end;
            // a longer one goes on as the next line.
            if (!takeLineEnd() && peek() < 0) {
                eof_ = true;
            }
            return line;
        }
    }
}

} // namespace briefels
