#pragma once

#include "exception.h"
#include "files/file_descriptor.h"

#include <string>

namespace briefels {

// A read from the file that failed half-way: what was read is not the whole file.
class ReadError : public Exception {
public:
    using Exception::Exception;
};

// Reads a text file line by line, for the lot message template. A line ends at
// a line feed (a carriage return right before it is dropped) and holds at most
// 256 characters; the rest of a longer line comes as the next line(s). Only a
// regular file is opened: a FIFO or a device would make the reader wait.
class IFILE {
public:
    static constexpr std::size_t maxLineLength = 256;

    explicit IFILE(const std::string& fileName);
    IFILE(const IFILE&) = delete;
    IFILE& operator=(const IFILE&) = delete;

    // The next line without its line end. The read that reaches the end of the
    // file sets Eof; its line still belongs to the file. A read error raises
    // ReadError, never a line cut short.
    std::string ReadLine();

    bool Eof() const { return eof_; }
    const std::string& FileName() const { return fileName_; }

private:
    // The byte `ahead` places past the current one, or -1 at the end of the file.
    int peek(std::size_t ahead = 0);
    // Takes a line end at the current position, if there is one.
    bool takeLineEnd();

    FileDescriptor file_;
    std::string buffer_;
    std::size_t position_ = 0; // the current byte in buffer_
    bool endReached_ = false;  // the file has no bytes beyond buffer_
    std::string fileName_;
    bool eof_ = false;
};

} // namespace briefels
