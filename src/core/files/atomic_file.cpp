/*
 * Writes new content to a uniquely named temporary file beside the real target and renames it over
 * that target. It also clears such temporaries left by an interrupted run. finalTarget follows
 * symbolic links, so a link stays and its target is replaced. isOurTemporary accepts only names of
 * the pattern used here, so the cleanup leaves other files alone.
 */
#include "files/atomic_file.h"

#include "files/file_descriptor.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

#include <cerrno>
#include <filesystem>

namespace briefels {

namespace {

namespace fs = std::filesystem;

// Our temporary files: the file's name, this, and six letters or digits.
constexpr std::string_view temporaryMark = ".tmp.";
constexpr std::size_t uniquePartLength = 6;

// Where the content really goes: the end of a chain of symbolic links.
fs::path finalTarget(const std::string& fileName) {
    fs::path path = utf8Path(fileName);
    std::error_code error;
    // At most 40 hops, so a loop of links ends. A read error keeps the last path reached.
    for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        // A relative link target is taken from the folder holding the link, not from the working
        // folder.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path folderOf(const fs::path& file) {
    const fs::path folder = file.parent_path();
    // A bare file name has an empty parent. "." makes the directory iterator list the working
    // folder.
    return folder.empty() ? fs::path(".") : folder;
}

bool isOurTemporary(std::string_view entry, std::string_view fileName) {
    const std::size_t prefix = fileName.size() + temporaryMark.size();
    // Example: for "a.ini", "a.ini.tmp.X7k2Qz" has 5 + 5 + 6 = 16 characters and matches.
    // "a.ini.tmp.X7k2Q" or a name with a dash in the last six does not.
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

bool replaceFileAtomically(const std::string& fileName, std::string_view content,
                           Replacement replacement) {
    const std::string target = utf8String(finalTarget(fileName));
    // A file its owner made read-only stays as it is, as writing in place would.
    if (isWriteProtected(target)) {
        // errno is set like the other failures, so the caller can report why.
        errno = EACCES;
        return false;
    }
    std::error_code ignored;
    if (replacement == Replacement::sameMode && fs::is_symlink(utf8Path(fileName), ignored) &&
        !fs::exists(utf8Path(target), ignored)) {
        errno = ENOENT;
        return false;
    }
    std::string temporary;
    // The temporary sits beside the final target, in the same folder, so the rename stays within
    // one folder.
    FileDescriptor file(createUniqueFile(target + std::string(temporaryMark), temporary));
    if (!file.valid()) {
        return false;
    }
    if (replacement == Replacement::sameMode) {
        takeModeOf(target, file.get());
    }
    const bool written = writeAll(file.get(), content) && flushToDisk(file.get());
    // The close result is checked too. On any failure the temporary is removed with errno saved,
    // so the caller sees the first error, not the removal's.
    if (!file.close() || !written || !replaceFile(temporary, target)) {
        const int error = errno;
        removeFile(temporary);
        errno = error;
        return false;
    }
    return true;
}

void removeLeftoverTemporaryFiles(const std::string& fileName) {
    const fs::path target = finalTarget(fileName);
    const std::string name = utf8String(target.filename());
    std::error_code error;
    for (fs::directory_iterator entry(folderOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (isOurTemporary(utf8String(entry->path().filename()), name) &&
            entry->symlink_status(ignored).type() == fs::file_type::regular) {
            fs::remove(entry->path(), ignored);
        }
    }
}

} // namespace briefels
