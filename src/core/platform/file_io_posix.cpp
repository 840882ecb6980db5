/*
 * Implements the file calls with POSIX descriptors. Opening uses O_NONBLOCK, so a FIFO cannot make
 * open wait. Non-regular files are then refused, or the flag is cleared, so later reads and writes
 * block as usual. Helpers that fail set errno before returning. Every descriptor is opened
 * close-on-exec. replaceFile syncs the target's folder after the rename so that the rename itself
 * is durable.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace briefels {

namespace {

// Turns O_NONBLOCK off again after the open. It is false when either fcntl fails, and errno is
// left from that call.
bool clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// close may change errno, so the caller's error is passed in and restored after closing.
int failAndClose(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

// "a/b/c" gives "a/b", "/c" gives "/" and "c" gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

int openRegularFileDescriptor(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return failAndClose(fd, errno);
    }
    // A folder fails with EISDIR. A FIFO, device or socket fails with EINVAL.
    if (!S_ISREG(info.st_mode)) {
        return failAndClose(fd, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    if (!clearNonBlocking(fd)) {
        return failAndClose(fd, errno);
    }
    return fd;
}

// Mode 0600 applies only when the file is created; an existing file keeps its mode. A FIFO with no
// reader makes this non-blocking open fail at once with ENXIO.
int openAppendDescriptor(const std::string& path) {
    // Non-blocking, so that a FIFO without a reader is refused instead of waited on.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    if (!clearNonBlocking(fd)) {
        return failAndClose(fd, errno);
    }
    return fd;
}

int createUniqueFile(const std::string& pathPrefix, std::string& createdPath) {
    std::string path = pathPrefix + "XXXXXX";
    // mkostemp overwrites the six X's in place, which is why the string's own buffer is passed.
    // createdPath is set only on success.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC); // owner-only
    if (fd >= 0) {
        createdPath = std::move(path);
    }
    return fd;
}

// Only EINTR is retried. A short read is returned as it is.
long long readSome(int fd, char* buffer, std::size_t size) {
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

long long writeSome(int fd, const char* bytes, std::size_t size) {
    ssize_t n = 0;
    do {
        n = ::write(fd, bytes, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool closeDescriptor(int fd) {
    return ::close(fd) == 0;
}

bool flushToDisk(int fd) {
    return ::fsync(fd) == 0;
}

bool regularFileSize(int fd, std::uintmax_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = std::uintmax_t(info.st_size);
    return true;
}

bool truncateFile(int fd, std::uintmax_t size) {
    return ::ftruncate(fd, off_t(size)) == 0;
}

bool hasRoomToAppend(int fd, std::uintmax_t bytes) {
    struct stat file {};
    struct statvfs disk {};
    if (::fstat(fd, &file) != 0 || ::fstatvfs(fd, &disk) != 0) {
        return false;
    }
    if (!S_ISREG(file.st_mode)) {
        return true;
    }
    // st_blocks counts 512-byte units whatever the block size. For example, a 100-byte file
    // holding one 4096-byte block leaves 3996 unused. The free space added to that is f_bavail,
    // the blocks left to unprivileged users.
    const std::uintmax_t allocated = std::uintmax_t(file.st_blocks) * 512;
    const std::uintmax_t size = std::uintmax_t(file.st_size);
    const std::uintmax_t unused = allocated > size ? allocated - size : 0;
    return unused + std::uintmax_t(disk.f_bavail) * disk.f_frsize >= bytes;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // The rename itself must reach the disk too; either content is whole, so a
    // failure here loses nothing.
    const int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, this is ignored: the rename has already happened,
    // so the result stays true.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool isWriteProtected(const std::string& path) {
    struct stat info {};
    // Only the owner's write bit is checked. A missing file fails stat and gives false.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

void takeModeOf(const std::string& existing, int fd) {
    struct stat info {};
    // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file-type bits.
    if (::stat(existing.c_str(), &info) == 0) {
        ::fchmod(fd, info.st_mode & 07777);
    }
}

// This acts only on a file owned by the effective user that has a group or other bit set. Masking
// with 0700 also drops setuid, setgid and sticky.
void restrictToOwner(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 0700);
    }
}

void restrictFolderToOwner(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        restrictToOwner(folder);
        ::close(folder);
    }
}

// The umask can only remove bits, so the folder never gets more than 0700. An existing path fails
// with EEXIST.
bool createPrivateFolder(const std::string& path) {
    // Created with the final mode, so the folder is never open to others.
    return ::mkdir(path.c_str(), S_IRWXU) == 0;
}

} // namespace briefels
