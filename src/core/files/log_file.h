#pragma once

#include "exception.h"
#include "files/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <QDateTime>

namespace briefels {

// The log could not be opened or could not take a line.
class LogError : public Exception {
public:
    using Exception::Exception;
};

// Appends time-stamped lines to the log file: "[" date ":" time "] " text,
// each ending in CR LF and in the file before WriteLine returns. The file is
// readable by its owner only (an existing one of the user's own is made so):
// it holds names and addresses. Each line goes in with one write; one that
// fails (a full disk) is taken out again, so the file never ends in half a
// line. Control characters, line feeds included, and the characters that
// turn the direction of text are written as "<U+202E>", so that no entry can
// show other than it is or pass for two.
class LOGFILE {
public:
    // Tests pass a fixed clock; the program reads the system clock.
    using Clock = std::function<QDateTime()>;

    explicit LOGFILE(const std::string& fileName, Clock clock = &QDateTime::currentDateTime);
    LOGFILE(const LOGFILE&) = delete;
    LOGFILE& operator=(const LOGFILE&) = delete;

    void WriteLine(const std::string& text);
    // Writes the line as WriteLine does, but shows nothing and throws
    // nothing: false when it did not go in, and every later line then fails
    // as WriteLine does. For a line written on the worker thread of a
    // session, while the window thread leaves this writer alone.
    bool TryWriteLine(const std::string& text) noexcept;
    // Fails as WriteLine does when this many bytes of lines could not go in
    // now: an earlier line failed, or the disk has not that much room left.
    void CheckWritable(std::uintmax_t bytes);
    // The bytes that the line of this text takes in the file.
    std::size_t LineSize(const std::string& text) const;

    const std::string& FileName() const { return fileName_; }

private:
    std::string lineOf(const std::string& text) const;

    FileDescriptor file_;
    bool failed_ = false; // a writer that failed once fails every later line too
    std::string fileName_;
    Clock clock_;
};

} // namespace briefels
