#pragma once

#include <string>

namespace briefels {

// The files that live beside the executable and carry its name.
class AppFiles {
public:
    explicit AppFiles(std::string executablePath);

    std::string settingsFile() const; // ".ini": settings and participants
    std::string templateFile() const; // ".txt": the lot message, written by the organiser
    std::string logFile() const;      // ".log": one line per message sent or pair drawn

private:
    std::string executablePath_;
};

} // namespace briefels
