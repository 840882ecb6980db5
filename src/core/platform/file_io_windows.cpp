/*
 * Implements the file calls on Windows with C runtime descriptors opened from UTF-8 paths
 * converted to wide ones. Reserved device names are refused before opening. Anything not on disk
 * is refused right after opening. Failed Windows API calls are turned into errno values, so
 * callers read one kind of error on both platforms. The functions that manage access modes do
 * nothing here.
 */
#include "platform/file_io.h"

#include "platform/utf8_path.h"
#include "platform/windows_device_names.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace briefels {

namespace {

// errno for the last failed Windows call, so callers read one kind of error.
int errnoFromLastError() {
    // Only these codes get a specific errno; every other code becomes EIO.
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// It always returns false, so it can end a call written as `call() || failWithLastError()`.
bool failWithLastError() {
    errno = errnoFromLastError();
    return false;
}

// The C runtime's descriptor is mapped to its Win32 handle for the API calls below.
HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool onDisk(int fd) {
    return ::GetFileType(handleOf(fd)) == FILE_TYPE_DISK;
}

// Binary, so that no "\n" becomes "\r\n", and not inherited by child processes.
int openWide(const std::string& path, int flags) {
    // Names such as CON or NUL are refused by name, so the device is never opened.
    if (isWindowsDeviceName(path)) {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    // _SH_DENYNO leaves the file open to other openers. The read/write permission is used only
    // when the file is created.
    const errno_t error = ::_wsopen_s(&fd, utf8Path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error != 0) {
        errno = error;
        return -1;
    }
    // Pipes and consoles pass the open but fail here; the descriptor is closed and errno becomes
    // EINVAL.
    if (!onDisk(fd)) {
        ::_close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// _read and _write take an unsigned int count and return an int. A request is therefore capped at
// INT_MAX, so a 3 GB request returns a short count.
unsigned int chunk(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

} // namespace

int openRegularFileDescriptor(const std::string& path) {
    return openWide(path, _O_RDONLY);
}

int openAppendDescriptor(const std::string& path) {
    return openWide(path, _O_WRONLY | _O_APPEND | _O_CREAT);
}

int createUniqueFile(const std::string& pathPrefix, std::string& createdPath) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    // The alphabet has 62 characters plus the terminator, so sizeof is 63. The highest index is
    // then 61, which keeps '\0' out of the name.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    // Up to 100 names are tried. Only EEXIST leads to another name; any other error returns at
    // once with openWide's errno. After 100 collisions the result is -1 with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = pathPrefix;
        for (int i = 0; i < 6; ++i) {
            path += letters[pick(source)];
        }
        // _O_EXCL makes the create fail on an existing file, so an existing file is never taken
        // over.
        const int fd = openWide(path, _O_RDWR | _O_CREAT | _O_EXCL);
        if (fd >= 0) {
            createdPath = std::move(path);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

long long readSome(int fd, char* buffer, std::size_t size) {
    return ::_read(fd, buffer, chunk(size));
}

long long writeSome(int fd, const char* bytes, std::size_t size) {
    return ::_write(fd, bytes, chunk(size));
}

bool closeDescriptor(int fd) {
    return ::_close(fd) == 0;
}

bool flushToDisk(int fd) {
    return ::FlushFileBuffers(handleOf(fd)) || failWithLastError();
}

bool regularFileSize(int fd, std::uintmax_t& size) {
    LARGE_INTEGER length{};
    if (!onDisk(fd) || !::GetFileSizeEx(handleOf(fd), &length)) {
        return false;
    }
    size = std::uintmax_t(length.QuadPart);
    return true;
}

bool truncateFile(int fd, std::uintmax_t size) {
    // _chsize_s returns its error code. errno is set from it even on success, when it becomes 0.
    const errno_t error = ::_chsize_s(fd, static_cast<long long>(size));
    errno = error;
    return error == 0;
}

bool hasRoomToAppend(int fd, std::uintmax_t bytes) {
    if (!onDisk(fd)) {
        return true;
    }
    const HANDLE file = handleOf(fd);
    FILE_STANDARD_INFO info{};
    // When the buffer is too small, GetFinalPathNameByHandleW returns the size it needs. A length
    // that does not fit therefore gives false, like a failed call.
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleW(file, path, DWORD(std::size(path)), 0);
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) ||
        length == 0 || length >= std::size(path)) {
        return false;
    }
    ULARGE_INTEGER free{};
    // The parent folder, with a trailing backslash, is what GetDiskFreeSpaceExW is given. Its
    // first result is the space free to this caller, which takes quotas into account.
    const std::wstring folder = std::filesystem::path(path).parent_path().wstring() + L"\\";
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) {
        return false;
    }
    // This follows the POSIX version: a 100-byte file with 4096 bytes allocated leaves 3996
    // unused.
    const auto allocated = std::uintmax_t(info.AllocationSize.QuadPart);
    const auto size = std::uintmax_t(info.EndOfFile.QuadPart);
    const std::uintmax_t unused = allocated > size ? allocated - size : 0;
    return unused + std::uintmax_t(free.QuadPart) >= bytes;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Unlike rename(), this replaces an existing file; WRITE_THROUGH returns only
    // once the move is on the disk.
    return ::MoveFileExW(utf8Path(from).c_str(), utf8Path(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failWithLastError();
}

bool removeFile(const std::string& path) {
    return ::DeleteFileW(utf8Path(path).c_str()) || failWithLastError();
}

// When the attributes cannot be read, such as for a missing file, the result is false.
bool isWriteProtected(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(utf8Path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void takeModeOf(const std::string&, int) {}

void restrictToOwner(int) {}

void restrictFolderToOwner(const std::string&) {}

// Null security attributes give the folder the default access rules inherited from its parent.
bool createPrivateFolder(const std::string& path) {
    return ::CreateDirectoryW(utf8Path(path).c_str(), nullptr) || failWithLastError();
}

} // namespace briefels
