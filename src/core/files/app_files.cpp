#include "files/app_files.h"

#include "exception.h"
#include "files/file_descriptor.h"
#include "text_helpers.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace briefels {

namespace fs = std::filesystem;

AppFiles::AppFiles(std::string executablePath)
    : folder_(fs::path(executablePath).parent_path().string()),
      namedFile_(std::move(executablePath)) {}

AppFiles::AppFiles(std::string folder, std::string executableName, std::string exampleTemplate)
    : folder_(std::move(folder)), namedFile_((fs::path(folder_) / executableName).string()),
      exampleTemplate_(std::move(exampleTemplate)) {}

AppFiles AppFiles::forExecutable(const std::string& executablePath,
                                 const std::string& userDataFolder) {
    const fs::path executable(executablePath);
    const fs::path bin = executable.parent_path();
    if (bin.filename() == "bin") {
        const fs::path example = bin.parent_path() / "share" / "briefels" / "briefels.txt";
        std::error_code ignored;
        if (fs::is_regular_file(example, ignored)) {
            return AppFiles(userDataFolder, executable.filename().string(), example.string());
        }
    }
    return AppFiles(executablePath);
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

void AppFiles::prepareFolder() const {
    if (!installed()) {
        return;
    }
    std::error_code error;
    if (!fs::is_directory(folder_, error)) {
        fs::create_directories(fs::path(folder_).parent_path(), error);
        // Created with the final mode, so the folder is never open to others.
        if (::mkdir(folder_.c_str(), S_IRWXU) != 0) {
            throw Exception("Kan map " + folder_ + " niet aanmaken");
        }
    } else if (const FileDescriptor folder(
                   ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
               folder.valid()) {
        // One made by an earlier version, or by hand, may be open to others.
        keepToOwner(folder.get());
    }
    createTemplateIfMissing();
}

void AppFiles::createTemplateIfMissing() const {
    const std::string target = templateFile();
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(target, ignored))) {
        return;
    }
    std::error_code error;
    if (installed()) {
        fs::copy_file(exampleTemplate_, target, error);
    } else if (!std::ofstream(target, std::ios::binary)) {
        error = std::make_error_code(std::errc::io_error);
    }
    if (error) {
        throw Exception("Kan sjabloon " + target + " niet aanmaken");
    }
}

} // namespace briefels
