#pragma once

#include "exception.h"
#include "files/file_descriptor.h"

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// The template could not be read: not opened, not read whole, or no text.
class InputFileError : public Exception {
public:
    using Exception::Exception;
};

// A read from the file that failed half-way: what was read is not the whole file.
class ReadError : public InputFileError {
public:
    using InputFileError::InputFileError;
};

// A lot message is a page; a larger file is no template, and reading it
// whole would take the memory of many times its size.
inline constexpr std::size_t maxTemplateSize = 1024 * 1024;

// The lines a template's text gives. A line ends at a line feed (a carriage
// return right before it is dropped) and holds at most 256 bytes; the rest of
// a longer line comes as the next line(s), cut between two characters, never
// inside one. The text after the last line feed is the last line, also when
// it is empty.
std::vector<std::string> templateLines(std::string_view text);

// The template's text as UTF-8: the file's bytes when they are UTF-8, else
// read as Windows-1252 (as older editors save it); a byte-order mark says
// otherwise and goes. Only a regular text file of at most maxTemplateSize
// bytes is read. Shows nothing: throws InputFileError "Kan bestand <name> niet
// openen voor lezen", "Bestand <name> is te groot voor een sjabloon (meer dan
// 1 MB)" or "Bestand <name> is geen tekstbestand", or ReadError "Leesfout in
// bestand <name>".
std::string readTemplateText(const std::string& fileName);

// Reads the lot message template line by line, as templateLines cuts its
// text. Only a regular file is opened: a FIFO or a device would make the
// reader wait. A file larger than maxTemplateSize is refused when it is
// opened, one that is no text at the first ReadLine: each shows why and
// raises InputFileError "Kan invoerbestand niet lezen".
class IFILE {
public:
    static constexpr std::size_t maxLineLength = 256;

    explicit IFILE(const std::string& fileName);
    IFILE(const IFILE&) = delete;
    IFILE& operator=(const IFILE&) = delete;

    // The next line without its line end. The read that gives the last line
    // sets Eof; that line still belongs to the file. A read error raises
    // ReadError, never a line cut short.
    std::string ReadLine();

    bool Eof() const { return eof_; }
    const std::string& FileName() const { return fileName_; }

private:
    FileDescriptor file_;
    bool loaded_ = false; // the whole file is read, at the first ReadLine
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string fileName_;
    bool eof_ = false;
};

} // namespace briefels
