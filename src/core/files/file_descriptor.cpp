#include "files/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace briefels {

FileDescriptor::~FileDescriptor() {
    close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::close() {
    if (fd_ < 0) {
        return true;
    }
    return ::close(std::exchange(fd_, -1)) == 0;
}

FileDescriptor openRegularFileForReading(const std::string& fileName) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        return file;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return {};
    }
    return file;
}

bool readToEnd(int fd, std::string& content) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.append(buffer, std::size_t(n));
    }
}

SizedRead readRegularFile(const std::string& fileName, std::size_t maxSize, std::string& content) {
    content.clear();
    const FileDescriptor file = openRegularFileForReading(fileName);
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        return SizedRead::NotOpened;
    }
    if (std::uintmax_t(info.st_size) > maxSize) {
        return SizedRead::TooLarge;
    }
    content.resize(std::size_t(info.st_size) + 1);
    std::size_t filled = 0;
    // One byte past the limit tells a file that grew from one that did not.
    while (filled <= maxSize) {
        if (filled == content.size()) {
            content.resize(std::min(maxSize + 1, content.size() * 2));
        }
        const ssize_t n = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            content.clear();
            return SizedRead::ReadError;
        }
        filled += std::size_t(n);
    }
    if (filled > maxSize) {
        content.clear();
        return SizedRead::TooLarge;
    }
    content.resize(filled);
    return SizedRead::Read;
}

void keepToOwner(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 0700);
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace briefels
