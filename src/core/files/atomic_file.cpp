#include "files/atomic_file.h"

#include "files/file_descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace briefels {

namespace {

namespace fs = std::filesystem;

// Our temporary files: the file's name, this, and mkstemp's six characters.
constexpr std::string_view temporaryMark = ".tmp.";
constexpr std::size_t uniquePartLength = 6;

// Where the content really goes: the end of a chain of symbolic links.
fs::path finalTarget(const std::string& fileName) {
    fs::path path = fileName;
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string folderOf(const fs::path& file) {
    const std::string folder = file.parent_path().string();
    return folder.empty() ? "." : folder;
}

bool isOurTemporary(std::string_view entry, std::string_view fileName) {
    const std::size_t prefix = fileName.size() + temporaryMark.size();
    if (entry.size() != prefix + uniquePartLength || !entry.starts_with(fileName) ||
        entry.substr(fileName.size(), temporaryMark.size()) != temporaryMark) {
        return false;
    }
    for (const char c : entry.substr(prefix)) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

} // namespace

bool replaceFileAtomically(const std::string& fileName, std::string_view content) {
    const fs::path target = finalTarget(fileName);
    // A file its owner made read-only stays as it is, as writing in place would.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && (existing.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    std::string temporary = target.string() + std::string(temporaryMark) + "XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC)); // owner-only
    if (!file.valid()) {
        return false;
    }
    const bool written = writeAll(file.get(), content) && ::fsync(file.get()) == 0;
    if (!file.close() || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // The rename itself must reach the disk too; either content is whole, so a
    // failure here loses nothing.
    const FileDescriptor folder(
        ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
        ::fsync(folder.get());
    }
    return true;
}

void removeLeftoverTemporaryFiles(const std::string& fileName) {
    const fs::path target = finalTarget(fileName);
    const std::string name = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(folderOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (isOurTemporary(entry->path().filename().string(), name) &&
            entry->symlink_status(ignored).type() == fs::file_type::regular) {
            fs::remove(entry->path(), ignored);
        }
    }
}

} // namespace briefels
