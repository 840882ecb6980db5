/*
 * Wraps a descriptor so it is closed once, and reads and writes through readSome and writeSome.
 * readOpenFile reads a regular file within maxSize, trusting neither the size reported at open nor
 * that the file stops growing.
 */
#include "files/file_descriptor.h"

#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
        // The source is left at -1, so only one object closes the descriptor.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::close() {
    if (fd_ < 0) {
        return true;
    }
    // fd_ is cleared before closing, so a failed close is not tried again by the destructor.
    return closeDescriptor(std::exchange(fd_, -1));
}

FileDescriptor openRegularFileForReading(const std::string& fileName) {
    return FileDescriptor(openRegularFileDescriptor(fileName));
}

bool readToEnd(int fd, std::string& content) {
    char buffer[65536];
    while (true) {
        const long long n = readSome(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            return false;
        }
        content.append(buffer, std::size_t(n));
    }
}

SizedRead readRegularFile(const std::string& fileName, std::size_t maxSize, std::string& content) {
    content.clear();
    const FileDescriptor file = openRegularFileForReading(fileName);
    return file.valid() ? readOpenFile(file.get(), maxSize, content) : SizedRead::NotOpened;
}

SizedRead readOpenFile(int fd, std::size_t maxSize, std::string& content) {
    content.clear();
    std::uintmax_t size = 0;
    if (!regularFileSize(fd, size)) {
        return SizedRead::NotOpened;
    }
    if (size > maxSize) {
        return SizedRead::TooLarge;
    }
    // One byte beyond the reported size. For a 10-byte file the buffer is 11, the first read fills
    // 10, and the next read returns 0, ending the loop.
    content.resize(std::size_t(size) + 1);
    std::size_t filled = 0;
    // One byte past the limit tells a file that grew from one that did not.
    while (filled <= maxSize) {
        if (filled == content.size()) {
            // Growth doubles but stops at maxSize + 1. With size 10 and maxSize 100 it goes 11,
            // 22, 44, 88, 101, and 101 filled bytes then end the loop as TooLarge.
            content.resize(std::min(maxSize + 1, content.size() * 2));
        }
        const long long n = readSome(fd, content.data() + filled, content.size() - filled);
        if (n == 0) {
            break;
        }
        if (n < 0) {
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

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long long n = writeSome(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            if (n == 0) {
                // A write that takes no bytes while data is left is reported as a full disk.
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace briefels
