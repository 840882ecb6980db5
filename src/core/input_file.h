#pragma once

#include <fstream>
#include <string>

namespace briefels {

// Reads a text file line by line, for the lot message template. A line ends at
// a line feed (a carriage return right before it is dropped) and holds at most
// 256 characters; the rest of a longer line comes as the next line(s).
class IFILE {
public:
    static constexpr std::size_t maxLineLength = 256;

    explicit IFILE(const std::string& fileName);
    IFILE(const IFILE&) = delete;
    IFILE& operator=(const IFILE&) = delete;

    // The next line without its line end. The read that reaches the end of the
    // file sets Eof; its line still belongs to the file.
    std::string ReadLine();

    bool Eof() const { return eof_; }
    const std::string& FileName() const { return fileName_; }

private:
    // Takes a line end at the current position, if there is one.
    bool takeLineEnd();

    std::ifstream stream_;
    std::string fileName_;
    bool eof_ = false;
};

} // namespace briefels
