#pragma once

#include <fstream>
#include <functional>
#include <string>

#include <QDateTime>

namespace briefels {

// Appends time-stamped lines to the log file: "[" date ":" time "] " text,
// each ending in CR LF and on disk before WriteLine returns.
class LOGFILE {
public:
    // Tests pass a fixed clock; the program reads the system clock.
    using Clock = std::function<QDateTime()>;

    explicit LOGFILE(const std::string& fileName, Clock clock = &QDateTime::currentDateTime);
    LOGFILE(const LOGFILE&) = delete;
    LOGFILE& operator=(const LOGFILE&) = delete;

    void WriteLine(const std::string& text);

    const std::string& FileName() const { return fileName_; }

private:
    std::ofstream stream_;
    std::string fileName_;
    Clock clock_;
};

} // namespace briefels
