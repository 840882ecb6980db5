/*
 * Derives the settings, template and log file paths from the executable's path by swapping its
 * extension, so all three sit beside it.
 */
#include "app_files.h"

#include "text_helpers.h"

#include <utility>

namespace briefels {

AppFiles::AppFiles(std::string executablePath) : executablePath_(std::move(executablePath)) {}

std::string AppFiles::settingsFile() const {
    return ChangeFileExt(executablePath_, ".ini");
}

std::string AppFiles::templateFile() const {
    return ChangeFileExt(executablePath_, ".txt");
}

std::string AppFiles::logFile() const {
    return ChangeFileExt(executablePath_, ".log");
}

} // namespace briefels
