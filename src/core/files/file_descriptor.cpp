#include "files/file_descriptor.h"

#include "platform/file_io.h"

#include <cerrno>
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

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long long n = writeSome(fd, bytes.data(), bytes.size());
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
