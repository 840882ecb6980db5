/*
 * Works out the folder and file names of a portable or an installed copy. For an installed copy it
 * also creates the folder and template. forExecutable decides which: a non-empty example template
 * means installed, so the files go in the user data folder under the executable's file name. The
 * settings, template, log and lock files are all namedFile_ with its extension changed.
 * prepareFolder creates or restricts the folder before the template is copied into it.
 */
#include "files/app_files.h"

#include "exception.h"
#include "platform/file_io.h"
#include "platform/program_location.h"
#include "platform/utf8_path.h"
#include "text_helpers.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace briefels {

namespace fs = std::filesystem;

AppFiles::AppFiles(std::string executablePath)
    : folder_(utf8String(utf8Path(executablePath).parent_path())),
      namedFile_(std::move(executablePath)) {}

AppFiles::AppFiles(std::string folder, std::string executableName, std::string exampleTemplate)
    : folder_(std::move(folder)), namedFile_(utf8String(utf8Path(folder_) / utf8Path(executableName))),
      exampleTemplate_(std::move(exampleTemplate)) {}

AppFiles AppFiles::forExecutable(const std::string& executablePath,
                                 const std::string& userDataFolder) {
    std::string example = installedExampleTemplate(executablePath);
    if (example.empty()) {
        return AppFiles(executablePath);
    }
    return AppFiles(userDataFolder, utf8String(utf8Path(executablePath).filename()),
                    std::move(example));
}

std::string AppFiles::settingsFile() const {
    return ChangeFileExt(namedFile_, ".ini");
}

std::string AppFiles::templateFile() const {
    return ChangeFileExt(namedFile_, ".txt");
}

std::string AppFiles::logFile() const {
    return ChangeFileExt(namedFile_, ".log");
}

std::string AppFiles::lockFile() const {
    return ChangeFileExt(namedFile_, ".lock");
}

void AppFiles::prepareFolder() const {
    // A portable copy's folder and template are left exactly as found.
    if (!installed()) {
        return;
    }
    std::error_code error;
    if (!fs::is_directory(utf8Path(folder_), error)) {
        // Parents are created first with errors ignored. If they could not be made,
        // createPrivateFolder fails and the exception is thrown.
        fs::create_directories(utf8Path(folder_).parent_path(), error);
        if (!createPrivateFolder(folder_)) {
            throw Exception("Kan map " + folder_ + " niet aanmaken");
        }
    } else {
        // One made by an earlier version, or by hand, may be open to others.
        restrictFolderToOwner(folder_);
    }
    createTemplateIfMissing();
}

void AppFiles::createTemplateIfMissing() const {
    const std::string target = templateFile();
    std::error_code ignored;
    // symlink_status counts any existing entry, a dangling symbolic link included, as present, so
    // nothing is written through it.
    if (fs::exists(fs::symlink_status(utf8Path(target), ignored))) {
        return;
    }
    std::error_code error;
    if (installed()) {
        fs::copy_file(utf8Path(exampleTemplate_), utf8Path(target), error);
    } else if (!std::ofstream(utf8Path(target), std::ios::binary)) {
        error = std::make_error_code(std::errc::io_error);
    }
    if (error) {
        throw Exception("Kan sjabloon " + target + " niet aanmaken");
    }
}

} // namespace briefels
